// Search, replace and quick open over the open box. The searches the page
// sends at each keystroke run on the core loop a few docs at a time, between
// the other messages, and only the latest of each page goes on: typing is
// never held up by a search.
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
  // Shared by the sliced searches, the occurrence list and replaceAll, so a doc's fields prepared
  // for one can serve the others. hitsJob prunes it.
  search::FieldCache fields;
  model::RefsCache refs;
  // The latest generation each page asked for, by method.
  std::map<std::pair<PeerId, std::string>, std::int64_t> latest;
};

// Offsets count UTF-16 units and the end is exclusive: "chat" in "Le chat dort." is [3, 7].
Json rangeJson(const model::Utf16Range& range) { return Json::array({range.start, range.end}); }

// The box's name as the binder head shows it ("" when untitled).
std::string bookName(const model::Project& project) {
  const model::Node* root = project.node(project.rootId);
  std::string title = root ? root->title : "";
  return title == "Manuscript" ? "" : title;
}

// "range" is left out when the hit has none, while "marks" is there even when empty. The book's id
// and name are added only in the library scope.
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

// A missing scope means the book and its loose pages; an unknown name is an error. The library
// scope passes here, so a method that cannot work on it has to refuse it itself, as replaceAll
// does. The name is an optional inside a Result, hence the double dereference.
Result<search::Scope> scopeParam(const Json& params) {
  auto name = optionalString(params, "scope");
  if (!name) return name.status();
  if (!*name) return search::Scope::kBookAndLoosePages;
  auto scope = search::scopeFromName(**name);
  if (!scope) return Status::invalidArgument("unknown scope: " + **name);
  return *scope;
}

// The number has to be a JSON integer: 3 passes, while 3.0 and "3" are refused.
Result<std::int64_t> genParam(const Json& params) {
  auto it = params.find("gen");
  if (it == params.end() || !it->is_number_integer()) {
    return Status::invalidArgument("needs a number gen");
  }
  return it->get<std::int64_t>();
}

// Wrong or missing options are not errors. `wholeWord` is written only when a boolean was sent, so
// otherwise the default of MatchOptions stands.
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
  // Blank text has to leave here, because substr throws when it starts at npos. For "  chat " the
  // first kept index is 2 and the last is 5, which gives a length of 4.
  if (from == std::string::npos) return "";
  return text.substr(from, text.find_last_not_of(" \t\n\r") - from + 1);
}

// The label of the checkpoint before a replace, in the interface language.
std::string replaceLabel(const store::LocalStorage* preferences, const std::string& query,
                         const std::string& replacement) {
  // The default catalogue stays when there are no preferences, no stored language or an unknown
  // code.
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
  // The total is tested first, since one replacement also means one scene. 3 in 1 scene gives
  // "st_replaced_one_scene", 3 in 2 scenes "st_replaced_many".
  const char* key = total == 1    ? "st_replaced_one"
                    : scenes == 1 ? "st_replaced_one_scene"
                                  : "st_replaced_many";
  return Json{{"key", key}, {"values", {{"n", total}, {"scenes", scenes}}}};
}

// A search done a few docs at a time on the core loop, on the view it began
// with, so that what the pages send meanwhile (their typing) is taken between
// slices; a newer query of the same page drops it.
struct SlicedJob {
  // `next` is the first doc not yet searched, so a slice resumes where the last one stopped.
  // `eachDoc` gathers results and `finish` turns them into the JSON once all docs are done.
  std::vector<model::NodePtr> docs;
  std::size_t next = 0;
  std::function<void(const model::NodePtr&)> eachDoc;
  std::function<Json()> finish;
};

// A search over 40 docs takes three slices, of 16, 16 and 8.
constexpr std::size_t kDocsPerSlice = 16;

// Posts one slice, which posts the next while docs remain. The task copies its arguments: the
// shared pointers keep the state and the job alive between slices, while `peers` and `loop` are
// plain pointers and must outlive the posted tasks.
void runSliced(const std::shared_ptr<SearchState>& state, Peers* peers, EventLoop* loop,
               PeerId peer, const std::string& method, std::int64_t gen,
               const std::shared_ptr<SlicedJob>& job) {
  loop->post([state, peers, loop, peer, method, gen, job] {
    auto it = state->latest.find({peer, method});
    // Compares for equality, so the request that came last wins, even if its number is lower. A
    // search that was overtaken stops here without sending anything; the page hears nothing more
    // about that generation.
    if (it == state->latest.end() || it->second != gen) return;
    std::size_t end = std::min(job->docs.size(), job->next + kDocsPerSlice);
    for (; job->next < end; ++job->next) job->eachDoc(job->docs[job->next]);
    if (job->next < job->docs.size()) {
      runSliced(state, peers, loop, peer, method, gen, job);
      return;
    }
    // A job without docs gets here in its first slice, so an empty query still sends a result. The
    // event bears the method's name and the generation, by which the page can match it to its
    // request.
    Json result = job->finish();
    result["gen"] = gen;
    peers->send(peer, eventText(method, result));
  });
}

void startSliced(const std::shared_ptr<SearchState>& state, Peers* peers, EventLoop* loop,
                 PeerId peer, const std::string& method, std::int64_t gen,
                 std::shared_ptr<SlicedJob> job) {
  // Recording the generation is what stops the older search, at its next slice. The key holds the
  // method too, so a "search.find" does not stop a "search.hits" of the same page. A page should
  // give each request its own number, as two with the same one both run to the end.
  state->latest[{peer, method}] = gen;
  runSliced(state, peers, loop, peer, method, gen, job);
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
    // Keeps the passages to docs of the scope. It also guarantees that the title lookup below
    // finds its node, since the ids in `order` were taken from this same project.
    if (std::find(order.begin(), order.end(), passage.node) == order.end()) continue;
    Json row{{"id", passage.node},
             {"title", project.node(passage.node)->title},
             {"gone", passage.etat == "efface"},
             {"citation", utf16ToUtf8(passage.citation)}};
    if (passage.texte) row["text"] = utf16ToUtf8(*passage.texte);
    // Text and range are left out when the passage lacks them; a range needs both of its ends.
    if (passage.start && passage.end) row["range"] = Json::array({*passage.start, *passage.end});
    out.push_back(std::move(row));
  }
  return out;
}

// Prepares a search for hits together with the plan of what a replace would change. Hits are
// matched on the terms of the query, the plan's counts on the query as a whole, so the two can
// name different docs. The project is held from the start, so later edits do not change the docs
// being searched.
std::shared_ptr<SlicedJob> hitsJob(OpenBox* open, const std::shared_ptr<SearchState>& state,
                                   const std::u16string& query, search::Scope scope) {
  auto job = std::make_shared<SlicedJob>();
  model::ProjectPtr project = open->box().project();
  auto terms = std::make_shared<std::vector<std::u16string>>(search::searchTerms(query));
  // Without terms no doc is searched, and the job goes straight to `finish` with empty lists.
  if (!terms->empty()) job->docs = search::scopeDocs(*project, scope);
  auto hits = std::make_shared<std::vector<search::Hit>>();
  auto plan = std::make_shared<search::ReplacePlan>();
  // No plan is made for the library scope, where replaceAll refuses to work.
  bool planned = scope != search::Scope::kLibrary;
  // The copies made by [=] are of shared pointers, so `eachDoc` and `finish` work on the same hits
  // and plan across slices.
  job->eachDoc = [=](const model::NodePtr& doc) {
    if (auto hit = search::docHit(doc, *terms, state->fields)) hits->push_back(std::move(*hit));
    if (!planned) return;
    std::size_t count = search::matchesIn(state->fields.fields(doc), query).size();
    if (count == 0) return;
    plan->entries.push_back({doc->id, doc->title, count});
    plan->total += count;
  };
  job->finish = [=] {
    Json result{{"hits", hitsJson(*project, open->box().boxes().current(), *hits, scope)}};
    if (planned) {
      Json entries = Json::array();
      for (const search::PlanEntry& entry : plan->entries) {
        entries.push_back({{"id", entry.id}, {"title", entry.title}, {"count", entry.count}});
      }
      result["plan"] = {{"entries", std::move(entries)}, {"total", plan->total}};
    }
    // The passages are looked up now, in the project as it stands at the end of the search, unlike
    // the hits, which come from the project held at its start.
    result["passages"] = passagesJson(open, query, scope);
    // The margin of 512 keeps the cache from being pruned after each search. With 20 hits a size
    // of 532 is left alone and 533 is pruned.
    if (state->fields.size() > hits->size() + 512) state->fields.prune(*open->box().project());
    return result;
  };
  return job;
}

std::shared_ptr<SlicedJob> findJob(OpenBox* open, const std::shared_ptr<SearchState>& state,
                                   const std::u16string& query,
                                   const std::vector<std::string>& ids) {
  auto job = std::make_shared<SlicedJob>();
  model::ProjectPtr project = open->box().project();
  // An empty list means all docs under the root. Otherwise the listed docs are searched in the
  // order given, and ids that are unknown or not docs are skipped. If none remains, the result is
  // empty and does not fall back to the whole book.
  if (ids.empty()) {
    job->docs = search::docsUnder(*project, project->rootId);
  } else {
    for (const std::string& id : ids) {
      model::NodePtr node = project->nodePtr(id);
      if (node && node->isDoc()) job->docs.push_back(node);
    }
  }
  auto list = std::make_shared<search::FindList>();
  job->eachDoc = [=](const model::NodePtr& doc) {
    search::addFindMatches(*list, doc, query, state->fields);
  };
  // `places` holds bare [id, start, end] triples, while `shown` holds full occurrences with their
  // excerpts. The list grows over all slices, so both are complete only here.
  job->finish = [list] {
    Json places = Json::array();
    for (const search::FindPlace& place : list->places) {
      places.push_back(Json::array({place.id, place.start, place.end}));
    }
    Json shown = Json::array();
    for (const search::Occurrence& o : list->shown) shown.push_back(occurrenceJson(o));
    return Json{{"places", std::move(places)}, {"shown", std::move(shown)}};
  };
  return job;
}

// Unlike the searches, this runs in one go: the rewrite is computed and applied without returning
// to the loop, so no message handled there can change the texts in between.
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
  // With nothing to replace, no checkpoint is made, the box is not bumped and the result has no
  // "message".
  if (rewrite.changes.empty()) return Json{{"total", 0}, {"scenes", 0}, {"checkpoint", nullptr}};
  auto checkpoint = box.lp().applyRewrite(
      rewrite.changes, replaceLabel(preferences, *query, *replacement), open->timers().nowMs());
  if (!checkpoint) return checkpoint.status();
  box.bump();
  Json result{{"total", rewrite.total},
              {"scenes", rewrite.changes.size()},
              {"message", replacedMessage(rewrite.total, rewrite.changes.size())}};
  // applyRewrite gives an optional inside a Result: a failure has already returned above, and a
  // success without a checkpoint is sent as null.
  result["checkpoint"] = *checkpoint ? Json(**checkpoint) : Json(nullptr);
  return result;
}

// Replaces one occurrence the page already knows by its doc, offset and text. It goes through
// setContent and so, unlike replaceAll, asks for no checkpoint.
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
  // Converted before its size is used, because offsets count UTF-16 units: "é" is two bytes in
  // UTF-8 but one unit here.
  std::u16string found = utf8ToUtf16(*match);
  std::size_t at = **start;
  // The text may have changed since the page got its list, so the match must still stand at `at`;
  // if not, the answer is "replaced": false and not an error. In "Le chat dort.", 13 units long,
  // "chat" at 3 ends at 7 and is compared, while at 11 it would end at 15 and is refused. The size
  // test comes first because compare throws when it starts beyond the end.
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

// "search.hits" and "search.find" answer at once with an empty object and send their result later
// as an event of the same name; the other methods answer directly. `open`, `peers`, `loop` and
// `preferences` are kept as plain pointers and must outlive the handlers, though `preferences` may
// be null.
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
    // Reached only when all parameters are good, so a refused request leaves the page's running
    // search alone.
    startSliced(state, peers, loop, from, "search.hits", *gen,
                hitsJob(open, state, utf8ToUtf16(*query), *scope));
    return Json::object();
  });
  dispatcher.addForPeer("search.find", [=](const Json& params, PeerId from) -> Result<Json> {
    auto gen = genParam(params);
    if (!gen) return gen.status();
    auto query = stringParam(params, "query");
    if (!query) return query.status();
    auto docs = stringList(params, "docs");
    if (!docs) return docs.status();
    startSliced(state, peers, loop, from, "search.find", *gen,
                findJob(open, state, utf8ToUtf16(*query), *docs));
    return Json::object();
  });
  dispatcher.add("search.prepare", [=](const Json&) -> Result<Json> {
    const model::Project& project = *open->box().project();
    for (const model::NodePtr& doc :
         search::scopeDocs(project, search::Scope::kBookAndLoosePages)) {
      // Called for its effect on the cache: the fields are dropped here, and later searches find
      // them ready.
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
    // Runs over all its docs within the request, without slices or a generation.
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
    // Sent back just as it came, whatever its type. It is optional here, since the answer is
    // immediate and no older search has to be stopped.
    if (auto gen = params.find("gen"); gen != params.end()) result["gen"] = *gen;
    return result;
  });
  dispatcher.add("search.chips", [=](const Json&) -> Result<Json> {
    // Uses the references cache kept in `state`, apart from the fields cache of the text searches.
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
  // Shares the fields cache with the searches, so docs they have already read need not be prepared
  // again for the replace.
  dispatcher.add("search.replaceAll",
                 [=](const Json& params) { return replaceAll(open, *state, preferences, params); });
  dispatcher.add("search.replaceOne", [=](const Json& params) { return replaceOne(open, params); });
}

}  // namespace velisk::host
