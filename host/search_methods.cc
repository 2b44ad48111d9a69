// Search, replace and quick open over the open box. The searches the page
// sends at each keystroke run after what is already queued on the core loop,
// and only the latest of each page runs: typing is never held up by a search
// whose query has since changed.
#include "host/search_methods.h"

#include <algorithm>
#include <map>
#include <memory>

#include "host/params.h"
#include "i18n/catalogue.h"
#include "model/markup.h"
#include "model/passage_labels.h"
#include "search/chips.h"
#include "search/occurrences.h"
#include "search/quick_open.h"
#include "search/replace.h"
#include "search/search.h"

namespace velisk::host {
namespace {

using model::utf16ToUtf8;
using model::utf8ToUtf16;

// What the searches of one open box keep between requests.
struct SearchState {
  search::FieldCache fields;
  model::RefsCache refs;
  // The latest generation each page asked for, by method.
  std::map<std::pair<PeerId, std::string>, std::int64_t> latest;
};

Json rangeJson(const model::Utf16Range& range) { return Json::array({range.start, range.end}); }

// The box's name as the binder head shows it ("" when untitled).
std::string bookName(const model::Project& project) {
  const model::Node* root = project.node(project.rootId);
  std::string title = root ? root->title : "";
  return title == "Manuscript" ? "" : title;
}

Json hitsJson(const model::Project& project, const std::string& boxId,
              const std::vector<search::Hit>& hits, search::Scope scope) {
  Json out = Json::array();
  for (const search::Hit& hit : hits) {
    Json row{{"id", hit.id},
             {"title", hit.title},
             {"where", search::whereName(hit.where)},
             {"snippet", utf16ToUtf8(hit.snippet)}};
    if (hit.range) row["range"] = rangeJson(*hit.range);
    Json marks = Json::array();
    for (const model::Utf16Range& mark : hit.marks) marks.push_back(rangeJson(mark));
    row["marks"] = std::move(marks);
    if (scope == search::Scope::kLibrary) {
      row["bookId"] = boxId;
      row["book"] = bookName(project);
    }
    out.push_back(std::move(row));
  }
  return out;
}

Json occurrenceJson(const search::Occurrence& o) {
  return Json{{"key", o.key},
              {"id", o.id},
              {"title", o.title},
              {"start", o.start},
              {"end", o.end},
              {"match", utf16ToUtf8(o.match)},
              {"excerpt",
               {{"before", utf16ToUtf8(o.excerpt.before)},
                {"match", utf16ToUtf8(o.excerpt.match)},
                {"after", utf16ToUtf8(o.excerpt.after)}}}};
}

Result<search::Scope> scopeParam(const Json& params) {
  auto name = optionalString(params, "scope");
  if (!name) return name.status();
  if (!*name) return search::Scope::kBookAndLoosePages;
  auto scope = search::scopeFromName(**name);
  if (!scope) return Status::invalidArgument("unknown scope: " + **name);
  return *scope;
}

Result<std::int64_t> genParam(const Json& params) {
  auto it = params.find("gen");
  if (it == params.end() || !it->is_number_integer()) {
    return Status::invalidArgument("needs a number gen");
  }
  return it->get<std::int64_t>();
}

search::MatchOptions matchOptions(const Json& params) {
  search::MatchOptions options;
  auto it = params.find("options");
  if (it == params.end() || !it->is_object()) return options;
  options.accentSensitive = flag(*it, "accentSensitive");
  options.caseSensitive = flag(*it, "caseSensitive");
  if (auto whole = it->find("wholeWord"); whole != it->end() && whole->is_boolean()) {
    options.wholeWord = whole->get<bool>();
  }
  return options;
}

Status requireWritable(store::ActiveBox& box) {
  if (box.detached()) return Status::busy("read-only: a past version is shown");
  return Status::ok();
}

std::string trimmedUtf8(const std::string& text) {
  std::size_t from = text.find_first_not_of(" \t\n\r");
  if (from == std::string::npos) return "";
  return text.substr(from, text.find_last_not_of(" \t\n\r") - from + 1);
}

// The label of the checkpoint before a replace, in the interface language.
std::string replaceLabel(const store::LocalStorage* preferences, const std::string& query,
                         const std::string& replacement) {
  i18n::Catalogue catalogue;
  if (preferences) {
    std::optional<std::string> code = preferences->get(i18n::kLanguageStorageKey);
    if (auto language = code ? i18n::languageFromCode(*code) : std::nullopt) {
      catalogue = i18n::Catalogue(*language);
    }
  }
  return catalogue.namedForm("cp_before_replace",
                             {{"query", trimmedUtf8(query)}, {"replacement", replacement}});
}

Json replacedMessage(std::size_t total, std::size_t scenes) {
  const char* key = total == 1    ? "st_replaced_one"
                    : scenes == 1 ? "st_replaced_one_scene"
                                  : "st_replaced_many";
  return Json{{"key", key}, {"values", {{"n", total}, {"scenes", scenes}}}};
}

// Runs `work` later on the loop unless `peer` asks `method` again meanwhile;
// its result goes to the page as the event `method`.
void deferLatest(const std::shared_ptr<SearchState>& state, Peers* peers, EventLoop* loop,
                 PeerId peer, const std::string& method, std::int64_t gen,
                 std::function<Json()> work) {
  state->latest[{peer, method}] = gen;
  loop->post([state, peers, peer, method, gen, work = std::move(work)] {
    auto it = state->latest.find({peer, method});
    if (it == state->latest.end() || it->second != gen) return;
    Json result = work();
    result["gen"] = gen;
    peers->send(peer, eventText(method, result));
  });
}

// The passages labelled with the query's name, when it names a label: those
// of the scope's docs, in their order.
Json passagesJson(OpenBox* open, const std::u16string& query, search::Scope scope) {
  Json out = Json::array();
  std::string name = trimmedUtf8(utf16ToUtf8(query));
  if (name.empty()) return out;
  const model::Project& project = *open->box().project();
  std::vector<std::string> order;
  for (const model::NodePtr& doc : search::scopeDocs(project, scope)) order.push_back(doc->id);
  for (const model::Passage& passage : model::passagesOfLabel(open->box().lp(), name, order)) {
    if (std::find(order.begin(), order.end(), passage.node) == order.end()) continue;
    Json row{{"id", passage.node},
             {"title", project.node(passage.node)->title},
             {"gone", passage.etat == "efface"},
             {"citation", utf16ToUtf8(passage.citation)}};
    if (passage.texte) row["text"] = utf16ToUtf8(*passage.texte);
    if (passage.start && passage.end) row["range"] = Json::array({*passage.start, *passage.end});
    out.push_back(std::move(row));
  }
  return out;
}

Json hitsResult(OpenBox* open, SearchState& state, const std::u16string& query,
                search::Scope scope) {
  const model::Project& project = *open->box().project();
  std::vector<search::Hit> hits = search::searchHits(project, query, scope, state.fields);
  Json result{{"hits", hitsJson(project, open->box().boxes().current(), hits, scope)}};
  if (scope != search::Scope::kLibrary) {
    search::ReplacePlan plan = search::replacePlan(project, query, scope, state.fields);
    Json entries = Json::array();
    for (const search::PlanEntry& entry : plan.entries) {
      entries.push_back({{"id", entry.id}, {"title", entry.title}, {"count", entry.count}});
    }
    result["plan"] = {{"entries", std::move(entries)}, {"total", plan.total}};
  }
  result["passages"] = passagesJson(open, query, scope);
  return result;
}

Json findResult(OpenBox* open, SearchState& state, const std::u16string& query,
                const std::vector<std::string>& ids) {
  const model::Project& project = *open->box().project();
  std::vector<model::NodePtr> docs;
  if (ids.empty()) {
    docs = search::docsUnder(project, project.rootId);
  } else {
    for (const std::string& id : ids) {
      model::NodePtr node = project.nodePtr(id);
      if (node && node->isDoc()) docs.push_back(node);
    }
  }
  search::FindList list = search::findMatches(docs, query, state.fields);
  Json places = Json::array();
  for (const search::FindPlace& place : list.places) {
    places.push_back(Json::array({place.id, place.start, place.end}));
  }
  Json shown = Json::array();
  for (const search::Occurrence& o : list.shown) shown.push_back(occurrenceJson(o));
  return Json{{"places", std::move(places)}, {"shown", std::move(shown)}};
}

Result<Json> replaceAll(OpenBox* open, SearchState& state, const store::LocalStorage* preferences,
                        const Json& params) {
  store::ActiveBox& box = open->box();
  VELISK_RETURN_IF_ERROR(requireWritable(box));
  auto query = stringParam(params, "query");
  if (!query) return query.status();
  auto replacement = stringParam(params, "replacement");
  if (!replacement) return replacement.status();
  auto scope = scopeParam(params);
  if (!scope) return scope.status();
  if (*scope == search::Scope::kLibrary) {
    return Status::invalidArgument("no replace in the library scope");
  }
  search::Rewrite rewrite = search::replaceAll(*box.project(), utf8ToUtf16(*query),
                                               utf8ToUtf16(*replacement), *scope, state.fields);
  if (rewrite.changes.empty()) return Json{{"total", 0}, {"scenes", 0}, {"checkpoint", nullptr}};
  auto checkpoint = box.lp().applyRewrite(
      rewrite.changes, replaceLabel(preferences, *query, *replacement), open->timers().nowMs());
  if (!checkpoint) return checkpoint.status();
  box.bump();
  Json result{{"total", rewrite.total},
              {"scenes", rewrite.changes.size()},
              {"message", replacedMessage(rewrite.total, rewrite.changes.size())}};
  result["checkpoint"] = *checkpoint ? Json(**checkpoint) : Json(nullptr);
  return result;
}

Result<Json> replaceOne(OpenBox* open, const Json& params) {
  store::ActiveBox& box = open->box();
  VELISK_RETURN_IF_ERROR(requireWritable(box));
  auto id = stringParam(params, "id");
  if (!id) return id.status();
  auto match = stringParam(params, "match");
  if (!match) return match.status();
  auto replacement = stringParam(params, "replacement");
  if (!replacement) return replacement.status();
  auto start = optionalOffset(params, "start");
  if (!start) return start.status();
  if (!*start) return Status::invalidArgument("needs an offset start");
  const model::Node* doc = box.project()->node(*id);
  if (!doc || !doc->isDoc()) return Status::notFound("unknown doc: " + *id);
  std::u16string found = utf8ToUtf16(*match);
  std::size_t at = **start;
  if (at + found.size() > doc->content.size() ||
      doc->content.compare(at, found.size(), found) != 0) {
    return Json{{"replaced", false}};
  }
  std::u16string text =
      search::replaced(doc->content, {{at, at + found.size()}}, utf8ToUtf16(*replacement), false);
  VELISK_RETURN_IF_ERROR(box.lp().setContent(*id, text));
  box.bump();
  return Json{{"replaced", true}};
}

}  // namespace

void addSearchMethods(Dispatcher& dispatcher, OpenBox* open, Peers* peers, EventLoop* loop,
                      const store::LocalStorage* preferences) {
  auto state = std::make_shared<SearchState>();
  dispatcher.addForPeer("search.hits", [=](const Json& params, PeerId from) -> Result<Json> {
    auto gen = genParam(params);
    if (!gen) return gen.status();
    auto query = stringParam(params, "query");
    if (!query) return query.status();
    auto scope = scopeParam(params);
    if (!scope) return scope.status();
    std::u16string text = utf8ToUtf16(*query);
    deferLatest(state, peers, loop, from, "search.hits", *gen,
                [=] { return hitsResult(open, *state, text, *scope); });
    return Json::object();
  });
  dispatcher.addForPeer("search.find", [=](const Json& params, PeerId from) -> Result<Json> {
    auto gen = genParam(params);
    if (!gen) return gen.status();
    auto query = stringParam(params, "query");
    if (!query) return query.status();
    auto docs = stringList(params, "docs");
    if (!docs) return docs.status();
    std::u16string text = utf8ToUtf16(*query);
    deferLatest(state, peers, loop, from, "search.find", *gen,
                [=, ids = *docs] { return findResult(open, *state, text, ids); });
    return Json::object();
  });
  dispatcher.add("search.prepare", [=](const Json&) -> Result<Json> {
    const model::Project& project = *open->box().project();
    for (const model::NodePtr& doc :
         search::scopeDocs(project, search::Scope::kBookAndLoosePages)) {
      state->fields.fields(doc);
    }
    return Json::object();
  });
  dispatcher.add("search.occurrences", [=](const Json& params) -> Result<Json> {
    auto query = stringParam(params, "query");
    if (!query) return query.status();
    auto scope = scopeParam(params);
    if (!scope) return scope.status();
    auto from = optionalString(params, "from");
    if (!from) return from.status();
    const model::Project& project = *open->box().project();
    auto found = search::occurrencesIn(search::reviewDocs(project, *scope, *from),
                                       utf8ToUtf16(*query), matchOptions(params), state->fields);
    Json list = Json::array();
    for (const search::Occurrence& o : found) list.push_back(occurrenceJson(o));
    return Json{{"occurrences", std::move(list)}};
  });
  dispatcher.add("search.quickOpen", [=](const Json& params) -> Result<Json> {
    auto query = stringParam(params, "query");
    if (!query) return query.status();
    auto recent = stringList(params, "recent");
    if (!recent) return recent.status();
    Json entries = Json::array();
    for (const search::QuickOpenEntry& entry :
         search::quickOpen(*open->box().project(), utf8ToUtf16(*query), *recent)) {
      entries.push_back({{"id", entry.id},
                         {"title", utf16ToUtf8(entry.title)},
                         {"context", utf16ToUtf8(entry.context)}});
    }
    Json result{{"entries", std::move(entries)}};
    if (auto gen = params.find("gen"); gen != params.end()) result["gen"] = *gen;
    return result;
  });
  dispatcher.add("search.chips", [=](const Json&) -> Result<Json> {
    search::Chips chips = search::chipsOf(*open->box().project(), state->refs);
    Json tags = Json::array();
    for (const std::u16string& tag : chips.tags) tags.push_back(utf16ToUtf8(tag));
    Json names = Json::array();
    for (const std::u16string& name : chips.names) names.push_back(utf16ToUtf8(name));
    return Json{{"tags", std::move(tags)}, {"names", std::move(names)}};
  });
  dispatcher.add("search.moveTargets", [=](const Json& params) -> Result<Json> {
    auto query = stringParam(params, "query");
    if (!query) return query.status();
    Json folders = Json::array();
    for (const search::FolderMatch& folder :
         search::folderMatches(*open->box().project(), utf8ToUtf16(*query))) {
      folders.push_back({{"id", folder.id}, {"title", utf16ToUtf8(folder.title)}});
    }
    return Json{{"folders", std::move(folders)}};
  });
  dispatcher.add("search.replaceAll",
                 [=](const Json& params) { return replaceAll(open, *state, preferences, params); });
  dispatcher.add("search.replaceOne", [=](const Json& params) { return replaceOne(open, params); });
}

}  // namespace velisk::host
