// The binder's methods and its publishing to the pages that follow it.
#include "host/binder_methods.h"

#include <algorithm>

#include "host/params.h"
#include "model/markup.h"
#include "model/vocabulary.h"

namespace velisk::host {
namespace {

// Keeps each following page's binder up to date by sending it what changed. A page first calls
// follow, which answers with the whole state and fills a cache for that page; later, publish runs
// when the box publishes a view and compares each cache with the new input. What is selected
// belongs to one page, while the collapsed folders and the filter live in the preferences and are
// shared by all pages. Methods that change either of these just store it, and the pages hear of it
// at the next publish.
constexpr char kCollapsedKey[] = "tavlo.collapsed";
constexpr char kFilterKey[] = "tavlo.filter";
// The writer's answer to "what are you writing?", for the vocabulary.
constexpr char kCategoryKey[] = "zv:velisk:category";

// Gives nothing unless there is a string primary and an array of ids. Entries that are not strings
// are dropped: {"primary": "a", "ids": ["a", 3]} keeps only "a".
std::optional<binder::MultiSelection> multiOf(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  auto primary = json.find("primary");
  auto ids = json.find("ids");
  if (primary == json.end() || !primary->is_string() || ids == json.end() || !ids->is_array()) {
    return std::nullopt;
  }
  binder::MultiSelection multi{primary->get<std::string>(), {}};
  for (const Json& id : *ids) {
    if (id.is_string()) multi.ids.push_back(id.get<std::string>());
  }
  return multi;
}

// The whole state with the collapsed folders, which draw their chevrons closed
// (an empty folder's collapse changes no row).
Json fullJson(const binder::BinderState& state, const binder::CollapsedSet& collapsed) {
  Json json = binder::toJson(state);
  json["collapsed"] = Json(std::vector<std::string>(collapsed.begin(), collapsed.end()));
  return json;
}

Json multiJson(const binder::MultiSelection& multi) {
  return Json{{"primary", multi.primary}, {"ids", multi.ids}};
}

// Null, or another value that is not a string, means no id.
std::optional<std::string> optionalId(const Json& json) {
  return json.is_string() ? std::optional<std::string>(json.get<std::string>()) : std::nullopt;
}

// The names the page receives for the menu's actions; the empty string is left for a value outside
// the enumerators.
const char* actionName(binder::MenuAction action) {
  switch (action) {
    case binder::MenuAction::kNest:
      return "nest";
    case binder::MenuAction::kDuplicate:
      return "duplicate";
    case binder::MenuAction::kCutChapter:
      return "cutChapter";
    case binder::MenuAction::kVersions:
      return "versions";
    case binder::MenuAction::kTrash:
      return "trash";
  }
  return "";
}

}  // namespace

// The filter's value goes out as "tag" or "name" depending on its kind, and an untagged filter
// carries none.
Json filterToJson(const binder::Filter& filter) {
  switch (filter.kind) {
    case binder::FilterKind::kUntagged:
      return Json{{"kind", "untagged"}};
    case binder::FilterKind::kTag:
      return Json{{"kind", "tag"}, {"tag", filter.value}};
    case binder::FilterKind::kEntity:
      return Json{{"kind", "entity"}, {"name", filter.value}};
  }
  return nullptr;
}

// What one page looks at, with the cache of the state it was last given.
struct BinderPublisher::Follower {
  std::optional<std::string> selected;
  std::optional<binder::MultiSelection> multi;
  std::optional<std::string> cursorScene;
  bool foldersOnly = false;
  binder::BinderCache cache;
  bool dirty = true;  // its view changed since its last state
  Json filter;        // the filter and rows it was last sent

  // Merges a partial view: a key that is absent keeps its old value, while a null clears it.
  // {"selected": null} drops the selection but leaves multi and cursorScene alone.
  void take(const Json& view) {
    if (auto it = view.find("selected"); it != view.end()) selected = optionalId(*it);
    if (auto it = view.find("multi"); it != view.end()) multi = multiOf(*it);
    if (auto it = view.find("cursorScene"); it != view.end()) cursorScene = optionalId(*it);
    // The type is tested first, so only a boolean is converted; other values count as false.
    if (auto it = view.find("foldersOnly"); it != view.end()) foldersOnly = it->is_boolean() && *it;
    dirty = true;
  }
};

// Needs an open box, whose current views are taken here so that follow can answer before the first
// publish.
BinderPublisher::BinderPublisher(OpenBox* open, Peers* peers, store::LocalStorage* preferences)
    : open_(open),
      peers_(peers),
      preferences_(preferences),
      project_(open->box().project()),
      figures_(open->box().derived()) {
  peers_->addOnRemove([this](PeerId peer) { forget(peer); });
  // A text edit changes the box's Project at once and its figures at the
  // next flush: the binder shows published views only, so that words and
  // titles of a scene change together.
  viewListener_ = open_->box().subscribeViews(
      [this](const model::ProjectPtr& project, const store::DerivedViewPtr& figures) {
        // Both are replaced before publish, which reads them through inputFor.
        project_ = project;
        figures_ = figures;
        publish();
      });
}

BinderPublisher::~BinderPublisher() {
  // The box may have been closed before this object goes; then there is nothing to unsubscribe
  // from.
  if (open_->hasBox()) open_->box().unsubscribeViews(viewListener_);
}

// Read from the preferences on each call, so a toggle made by one page shows in the next update of
// the others.
binder::CollapsedSet BinderPublisher::collapsed() const {
  std::optional<std::string> stored = preferences_->get(kCollapsedKey);
  return stored ? binder::parseCollapsed(*stored) : binder::CollapsedSet{};
}

// An empty set removes the key, so "nothing collapsed" has one stored form.
Status BinderPublisher::storeCollapsed(const binder::CollapsedSet& set) {
  if (set.empty()) return preferences_->remove(kCollapsedKey);
  return preferences_->set(kCollapsedKey, binder::serializeCollapsed(set));
}

// Joins the shared parts, project, figures and collapsed folders, with the follower's own view.
binder::BinderInput BinderPublisher::inputFor(const Follower& follower) const {
  store::ActiveBox& box = open_->box();
  binder::BinderInput input;
  input.project = project_;
  input.figures = figures_;
  input.collapsed = collapsed();
  input.foldersOnly = follower.foldersOnly;
  input.open = binder::openNodes(follower.selected, follower.multi);
  input.cursorScene = follower.cursorScene;
  // The name stays at its default if the current box is not in the list.
  for (const store::BoxSummary& summary : box.boxes().list()) {
    if (summary.id == box.boxes().current()) input.boxName = summary.title;
  }
  return input;
}

// Null for a page that does not follow. The pointer lasts until that page follows again or is
// forgotten.
BinderPublisher::Follower* BinderPublisher::follower(PeerId peer) {
  auto it = followers_.find(peer);
  return it == followers_.end() ? nullptr : it->second.get();
}

Json BinderPublisher::follow(PeerId peer, const Json& view) {
  auto& slot = followers_[peer];
  // Following again starts over with an empty cache and view, so nothing from an earlier follow is
  // left.
  slot = std::make_unique<Follower>();
  slot->take(view);
  binder::BinderUpdate update = slot->cache.update(inputFor(*slot));
  slot->dirty = false;
  // Remembered because the answer carries it; publish then sends the filter only once it differs.
  slot->filter = filterJson();
  Json full = fullJson(*update.state, collapsed());
  full["filter"] = slot->filter;
  return full;
}

// The stored filter with the rows it keeps. A missing or unreadable one gives a null filter and no
// rows.
Json BinderPublisher::filterJson() const {
  std::optional<std::string> stored = preferences_->get(kFilterKey);
  std::optional<binder::Filter> filter =
      binder::parseFilter(stored ? std::optional<std::string_view>(*stored) : std::nullopt);
  if (!filter) return Json{{"filter", nullptr}, {"rows", Json::array()}};
  store::ActiveBox& box = open_->box();
  std::vector<std::string> ids;
  if (filter->kind == binder::FilterKind::kUntagged) ids = box.untagged();
  if (filter->kind == binder::FilterKind::kTag) ids = box.byTag(model::utf8ToUtf16(filter->value));
  // An entity filter needs the codex's names, which the box does not know
  // yet: it keeps no doc.
  Json rows = Json::array();
  const model::Project& project = *box.project();
  for (const std::string& id : ids) {
    const model::Node* node = project.node(id);
    // An id without a node in the project is left out.
    if (!node) continue;
    binder::DisplayTitle title = binder::displayTitle(*node);
    Json row{{"id", id}, {"title", title.title}};
    if (title.untitled) row["untitled"] = true;
    rows.push_back(std::move(row));
  }
  return Json{{"filter", filterToJson(*filter)}, {"rows", std::move(rows)}};
}

// Null removes the filter. Another value must parse, or the stored filter stays as it is: {"kind":
// "colour"} is refused.
Status BinderPublisher::setFilter(const Json& filter) {
  if (filter.is_null()) return preferences_->remove(kFilterKey);
  std::string text = filter.dump();
  if (!binder::parseFilter(std::optional<std::string_view>(text))) {
    return Status::invalidArgument("not a filter: " + text);
  }
  // Stores the parsed form rather than the page's own text; the parse is known to succeed by now.
  return preferences_->set(kFilterKey, *binder::serializeFilter(binder::parseFilter(text)));
}

// Only records the view; the rows that it changes go out with the next publish. A page that does
// not follow is ignored.
void BinderPublisher::setView(PeerId peer, const Json& view) {
  if (Follower* f = follower(peer)) f->take(view);
}

void BinderPublisher::forget(PeerId peer) { followers_.erase(peer); }

Result<Json> BinderPublisher::toggleCollapsed(const std::string& id) {
  binder::CollapsedSet set = collapsed();
  // erase returns 0 when the id was not in the set, and then it is added: toggling "a" turns {a,
  // b} into {b}, and a second time back into {a, b}.
  if (!set.erase(id)) set.insert(id);
  VELISK_RETURN_IF_ERROR(storeCollapsed(set));
  return Json{{"collapsed", std::vector<std::string>(set.begin(), set.end())}};
}

// Works for a page that does not follow too, which counts as showing more than folders.
Json BinderPublisher::reveal(PeerId peer, const std::string& id, bool unfold) {
  Follower* f = follower(peer);
  bool foldersOnly = f && f->foldersOnly;
  binder::CollapsedSet before = collapsed();
  binder::Reveal shown = binder::reveal(*project_, before, id, unfold, foldersOnly);
  // Written only when the folding changed. The status is discarded, so the page gets its scrollTo
  // even if the write fails.
  if (shown.collapsed != before) (void)storeCollapsed(shown.collapsed);
  return Json{{"scrollTo", shown.scrollTo ? Json(*shown.scrollTo) : Json(nullptr)}};
}

// Computes the new selection without recording it: the follower's multi changes only when the page
// sends it back through setView.
Json BinderPublisher::toggleSelection(PeerId peer, const std::string& clicked) {
  Follower* f = follower(peer);
  if (!f || !f->selected) return Json{{"multi", nullptr}};
  return Json{{"multi", multiJson(binder::toggleSelection(*f->selected, f->multi, clicked))}};
}

Json BinderPublisher::rangeSelection(PeerId peer, const std::string& clicked) {
  Follower* f = follower(peer);
  // The range runs over the manuscript rows last computed for this page, so there must be a cached
  // state. Like toggleSelection, this only answers.
  if (!f || !f->selected || !f->cache.state()) return Json{{"multi", nullptr}};
  auto range = binder::rangeSelection(*f->cache.state()->manuscript, *f->selected, clicked);
  return Json{{"multi", range ? multiJson(*range) : Json(nullptr)}};
}

Json BinderPublisher::rowMenu(const std::string& id) {
  store::ActiveBox& box = open_->box();
  const model::Project& project = *box.project();
  const model::Node* node = project.node(id);
  if (!node) return Json::array();
  model::ProjectModel& model = box.lp();
  // Only a doc is asked whether its chapter can be cut.
  bool canCut = node->isDoc() && model.peutCouperChapitre(id);
  std::optional<std::string> category = preferences_->get(kCategoryKey);
  auto keys = model::vocabularyKeys(model::boxMode(
      project, category ? std::optional<std::string_view>(*category) : std::nullopt));
  Json items = Json::array();
  for (const binder::MenuItem& item :
       binder::rowMenu(node->kind, box.detached(), canCut, model.listCheckpoints().size(), keys)) {
    Json json{{"action", actionName(item.action)}, {"key", item.key}};
    // Present only for the items that have a count.
    if (item.count) json["count"] = *item.count;
    items.push_back(std::move(json));
  }
  return items;
}

// The filter is worked out once for all followers, and not at all when there are none.
void BinderPublisher::publish() {
  Json filter = followers_.empty() ? Json() : filterJson();
  for (auto& [peer, follower] : followers_) {
    // Compares rows as well as the filter, so an edit that adds or removes a match is sent even
    // when the filter stays the same.
    if (follower->filter != filter) {
      follower->filter = filter;
      peers_->send(peer, eventText("binder.filter", filter));
    }
    binder::BinderUpdate update = follower->cache.update(inputFor(*follower));
    follower->dirty = false;
    // A change of layout or head sends the whole state, a change within rows sends just those
    // rows, and otherwise nothing is sent.
    if (update.layoutChanged || update.headChanged) {
      peers_->send(peer,
                   eventText("binder.rows", Json{{"full", fullJson(*update.state, collapsed())}}));
    } else if (!update.changedRows.empty()) {
      peers_->send(
          peer, eventText("binder.rows",
                          Json{{"changed", binder::rowsJson(*update.state, update.changedRows)}}));
    }
  }
}

// Methods that depend on the asking page's view are added with addForPeer, the others with add.
// The handlers keep the plain pointer, so the binder must outlive their use.
void addBinderMethods(Dispatcher& dispatcher, BinderPublisher* binder) {
  dispatcher.addForPeer("binder.follow", [binder](const Json& params, PeerId from) -> Result<Json> {
    return binder->follow(from, params);
  });
  dispatcher.addForPeer("binder.view", [binder](const Json& params, PeerId from) -> Result<Json> {
    binder->setView(from, params);
    return Json::object();
  });
  dispatcher.add("binder.toggle", [binder](const Json& params) -> Result<Json> {
    auto id = stringParam(params, "id");
    if (!id) return id.status();
    return binder->toggleCollapsed(*id);
  });
  dispatcher.addForPeer("binder.reveal", [binder](const Json& params, PeerId from) -> Result<Json> {
    auto id = stringParam(params, "id");
    if (!id) return id.status();
    return binder->reveal(from, *id, flag(params, "unfold"));
  });
  dispatcher.addForPeer("binder.select", [binder](const Json& params, PeerId from) -> Result<Json> {
    auto clicked = stringParam(params, "clicked");
    if (!clicked) return clicked.status();
    // "range" extends from the selected row to the clicked one; without it the clicked row is
    // toggled.
    return flag(params, "range") ? binder->rangeSelection(from, *clicked)
                                 : binder->toggleSelection(from, *clicked);
  });
  dispatcher.add("binder.filter", [binder](const Json& params) -> Result<Json> {
    auto filter = params.find("filter");
    // A missing "filter" is treated as null and so clears the stored one.
    VELISK_RETURN_IF_ERROR(binder->setFilter(filter == params.end() ? Json() : *filter));
    return Json::object();
  });
  dispatcher.add("binder.menu", [binder](const Json& params) -> Result<Json> {
    auto id = stringParam(params, "id");
    if (!id) return id.status();
    return binder->rowMenu(*id);
  });
}

}  // namespace velisk::host
