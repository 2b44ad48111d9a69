// ProjectModel: roots, the incremental view, field edits, daily words, undo
// and the schema check over the box's document.
#include "model/project_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "node_data.h"

namespace velisk::model {
namespace {

constexpr char kTree[] = "tree";
constexpr char kTavlo[] = "tavlo";
constexpr char kDailyWords[] = "dailyWords";
constexpr char kSchema[] = "schema";
constexpr char kMissingRoots[] = "not a tavlo Loro project (missing roots)";

// Writes each word as 16 digits with leading zeros, so the result is 32 characters whatever the
// values. Step i takes nibble i counted from the low end and stores it from the right: hi = 0x1
// and lo = 0xAB give fifteen zeros and "1", then fourteen zeros and "ab".
std::string toHex(std::uint64_t hi, std::uint64_t lo) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(32, '0');
  for (int i = 0; i < 16; ++i) {
    out[15 - i] = kDigits[(hi >> (4 * i)) & 0xF];
    out[31 - i] = kDigits[(lo >> (4 * i)) & 0xF];
  }
  return out;
}

// Accepts exactly the shape toHex() produces. Upper-case digits fail as well as a wrong length, so
// textId() reads such a value as absent.
bool isTextId(const std::string& s) {
  return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// A number as the interface writes it: integers without a fraction.
std::string numberText(double v) {
  // The finiteness test comes first so that NaN and infinities go to the %g branch. The bound
  // keeps the cast inside the range of long long. 2.0 becomes "2", while 2.5 is left to %g.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
    return std::to_string(static_cast<long long>(v));
  }
  // %g writes at most six significant digits plus sign, point and exponent, as in "-1.23457e+308",
  // so 32 bytes are enough.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

bool sameMeta(const std::optional<NodeMeta>& a, const std::optional<NodeMeta>& b) { return a == b; }

}  // namespace

ModelEnv ModelEnv::system() {
  // The engine is held through a shared pointer because ModelEnv gets copied, for example by
  // fork(). Copies then draw from one sequence; an engine captured by value would repeat the same
  // numbers in each copy and hand out equal peer ids.
  auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
  return ModelEnv{
      [engine] { return (*engine)(); },
      [] {
        using namespace std::chrono;
        return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
      },
  };
}

// Undo history starts here, so whatever was committed to the document earlier can't be undone.
// With a merge interval of 0, commits stay separate steps unless spliceText() joins them. Commits
// whose origin starts with "cp" are left out of the history, which is why bookkeeping writes below
// carry such an origin.
ProjectModel::ProjectModel(std::unique_ptr<crdt::Doc> doc, ModelEnv env)
    : doc_(std::move(doc)), env_(std::move(env)) {
  undo_ = std::make_unique<crdt::UndoManager>(*doc_);
  undo_->setMergeInterval(0);
  undo_->setMaxUndoSteps(kUndoSteps);
  undo_->addExcludeOriginPrefix("cp");
  // The callback captures `this`, so the model must stay at one address and must unsubscribe
  // before it goes away.
  subscription_ = doc_->subscribe([this](const crdt::DocEvent& event) { onEvent(event); });
}

ProjectModel::~ProjectModel() {
  if (doc_) doc_->unsubscribe(subscription_);
}

// Fills a bare document first and wraps it afterwards. The order of the titles matters:
// rebuildView() takes index 0 as the root, 1 as the inbox and 2 as the trash.
std::unique_ptr<ProjectModel> ProjectModel::create(ModelEnv env) {
  auto doc = std::make_unique<crdt::Doc>(env.random64());
  crdt::TreeRef tree = doc->tree(kTree);
  crdt::ValueList roots;
  for (const char* title : {"Manuscript", "Inbox", "Trash"}) {
    crdt::TreeId id = *tree.create();
    crdt::MapRef data = tree.data(id);
    (void)data.set("kind", "folder");
    (void)data.set("title", title);
    roots.push_back(crdt::toString(id));
  }
  crdt::MapRef tavlo = doc->map(kTavlo);
  (void)tavlo.set("roots", crdt::Value(std::move(roots)));
  (void)tavlo.set("textId", toHex(env.random64(), env.random64()));
  // Committed before the constructor attaches the undo manager, so undo can't take away the three
  // roots or the text id.
  doc->commit();
  auto model = fromDoc(std::move(doc), std::move(env));
  return std::move(*model);
}

// On failure the half-made model is destroyed on return, and the document it took over goes with
// it. The caller doesn't get the document back.
Result<std::unique_ptr<ProjectModel>> ProjectModel::fromDoc(std::unique_ptr<crdt::Doc> doc,
                                                            ModelEnv env) {
  std::unique_ptr<ProjectModel> model(new ProjectModel(std::move(doc), std::move(env)));
  VELISK_RETURN_IF_ERROR(model->resolveRoots());
  return model;
}

Result<std::unique_ptr<ProjectModel>> ProjectModel::fromSnapshot(const crdt::Bytes& bytes,
                                                                 ModelEnv env) {
  // Each opening writes under a freshly drawn peer id. Operation ids are built from the peer id,
  // so two sessions that reused one could give the same id to different edits.
  auto doc = std::make_unique<crdt::Doc>(env.random64());
  auto imported = doc->import(bytes);
  if (!imported) return imported.status();
  return fromDoc(std::move(doc), std::move(env));
}

std::unique_ptr<ProjectModel> ProjectModel::fork() const {
  std::unique_ptr<crdt::Doc> copy = doc_->fork();
  // The copy can now diverge from this document, so it needs a peer id of its own. Under a shared
  // one, both would number different edits alike, and their daily word entries would land on the
  // same key.
  copy->setPeerId(env_.random64());
  auto model = fromDoc(std::move(copy), env_);
  return std::move(*model);
}

// Settles roots_ from the stored list if that holds three strings that each name a current
// top-level node. Otherwise it falls back to the first three top-level nodes, so one bad entry
// discards the whole list. On failure roots_ is left as it was.
Status ProjectModel::resolveRoots() {
  crdt::TreeRef tree = doc_->tree(kTree);
  std::vector<crdt::TreeId> top = tree.roots();
  // The fallback below takes three elements from topIds, so this check also keeps begin() + 3
  // within the vector.
  if (top.size() < 3) return Status::invalidArgument(kMissingRoots);
  std::vector<std::string> topIds;
  for (const crdt::TreeId& id : top) topIds.push_back(crdt::toString(id));
  std::optional<crdt::Value> stored = doc_->map(kTavlo).get("roots");
  if (stored && stored->isList() && stored->asList().size() == 3) {
    std::vector<std::string> ids;
    for (const crdt::Value& v : stored->asList()) {
      if (v.isString() && std::count(topIds.begin(), topIds.end(), v.asString()) > 0) {
        ids.push_back(v.asString());
      }
    }
    // Entries that failed the test above were skipped, so a count of three means that none was
    // rejected.
    if (ids.size() == 3) {
      roots_ = std::move(ids);
      return Status::ok();
    }
  }
  roots_.assign(topIds.begin(), topIds.begin() + 3);
  return Status::ok();
}

// ---- identity

Status ProjectModel::claimRoots(const std::vector<std::string>& ids) {
  // The list is stored as given, but roots_ follows it just when it has three ids, the length
  // resolveRoots() demands of a stored list.
  crdt::ValueList list(ids.begin(), ids.end());
  VELISK_RETURN_IF_ERROR(doc_->map(kTavlo).set("roots", crdt::Value(std::move(list))));
  doc_->commit("cp:roots");
  if (ids.size() == 3) roots_ = ids;
  return Status::ok();
}

std::optional<std::string> ProjectModel::textId() const {
  std::optional<crdt::Value> v = doc_->map(kTavlo).get("textId");
  if (v && v->isString() && isTextId(v->asString())) return v->asString();
  return std::nullopt;
}

// Returns the stored id if it has the right shape, and otherwise overwrites whatever is there with
// a new one. The "cp:" origin keeps undo from removing an id that was already handed out.
std::string ProjectModel::ensureTextId() {
  if (auto existing = textId()) return *existing;
  std::string id = toHex(env_.random64(), env_.random64());
  (void)doc_->map(kTavlo).set("textId", id);
  doc_->commit("cp:text-id");
  return id;
}

bool ProjectModel::isRoot(const std::string& id) const {
  return std::find(roots_.begin(), roots_.end(), id) != roots_.end();
}

// Edits made through the returned handle stay pending until the caller commits the document.
crdt::TreeRef ProjectModel::tree() { return doc_->tree(kTree); }

// ---- reading

std::u16string ProjectModel::text(const std::string& id) const {
  // A node's text lives in a root text container named after the node's id. A node that has no
  // such container yet reads as empty.
  if (!doc_->hasRoot(id, crdt::ContainerKind::kText)) return u"";
  return doc_->text(id).toU16String();
}

crdt::Frontiers ProjectModel::version() const { return doc_->frontiers(); }
bool ProjectModel::isDetached() const { return doc_->isDetached(); }
crdt::Bytes ProjectModel::snapshot() const { return doc_->exportSnapshot(); }

std::optional<std::string> ProjectModel::getCoverRaw() const {
  std::optional<crdt::Value> v = doc_->map(kTavlo).get("cover");
  if (v && v->isString()) return v->asString();
  return std::nullopt;
}

// Entries that aren't strings are skipped. dismissRecurrence() and restoreRecurrence() write back
// a list built from this one, so skipped entries disappear from the document at the next such
// change.
std::vector<std::string> ProjectModel::dismissedList() const {
  std::vector<std::string> out;
  std::optional<crdt::Value> v = doc_->map(kTavlo).get("dismissedRecurrences");
  if (!v || !v->isList()) return out;
  for (const crdt::Value& item : v->asList()) {
    if (item.isString()) out.push_back(item.asString());
  }
  return out;
}

std::string ProjectModel::frontiersJson() const { return crdt::frontiersToJson(doc_->frontiers()); }

// Drops what was derived from the document. With view_ gone, the next rebuildView() has no earlier
// nodes to reuse and reads each visible text again.
void ProjectModel::forgetView() {
  view_.reset();
  changedTexts_.clear();
  structureChanged_ = true;
  dailyWordsCache_.reset();
  checkpointsCache_.reset();
  snapshotsCache_.reset();
}

// Translates a document change into the least work toProject() must do later: a text change marks
// one id, a cache-backed map resets its cache, and a checkout, which may change anything, drops it
// all. Nothing is rebuilt here.
void ProjectModel::onEvent(const crdt::DocEvent& event) {
  if (event.cause == crdt::EventCause::kCheckout) {
    forgetView();
  } else {
    for (const crdt::ContainerDiff& diff : event.diffs) {
      const crdt::ContainerId& c = diff.container;
      if (c.isRoot() && c.kind == crdt::ContainerKind::kText) {
        // The root name of a text container is the node's id, so it can go straight into the set
        // that refreshTexts() looks up.
        changedTexts_.insert(c.rootName);
      } else if (c.isRoot() && c.rootName == kDailyWords) {
        dailyWordsCache_.reset();
      } else if (c.isRoot() && c.rootName == "checkpoints") {
        checkpointsCache_.reset();
      } else if (c.isRoot() && c.rootName == "docSnapshots") {
        snapshotsCache_.reset();
      } else if (c.isRoot() &&
                 (c.rootName == "tableaux" || c.rootName == "fils" || c.rootName == "photosPlan")) {
        // Nothing the view shows.
      } else {
        // The catch-all covers the tree, the nodes' data maps and the map that holds the roots and
        // dismissed recurrences. A root container not named above lands here too and costs a full
        // rebuild per change, so list it above if the view doesn't show it.
        structureChanged_ = true;
      }
    }
  }
  // Marks the version the flags account for. toProject() compares it with the document's current
  // version to notice changes that no event has reported.
  seenFrontiers_ = frontiersJson();
  // Another device may have pushed checkpoints of its own: keep the limit.
  if (event.cause == crdt::EventCause::kImport && !doc_->isDetached() &&
      pruneExcessCheckpoints() > 0) {
    // Committed just when something was pruned, so an ordinary import adds no operations of its
    // own. The "cp" origin keeps the pruning out of the undo history.
    doc_->commit("cp");
  }
}

// Picks the cheapest way to a current view: the same object if nothing changed, refreshTexts() if
// just texts did, and rebuildView() otherwise.
ProjectPtr ProjectModel::toProject() {
  // With uncommitted edits, or a version that onEvent() hasn't recorded, the change flags don't
  // tell the whole story, so the view is built from nothing.
  if (doc_->hasPending() || frontiersJson() != seenFrontiers_) forgetView();
  if (!view_ || structureChanged_) return rebuildView();
  if (changedTexts_.empty()) return view_;
  return refreshTexts();
}

// Walks the whole tree to make a new Project, but keeps the earlier node object wherever nothing
// in it changed. Readers can therefore compare node pointers to find what differs.
ProjectPtr ProjectModel::rebuildView() {
  crdt::TreeRef tree = doc_->tree(kTree);
  std::vector<std::string> roots = roots_;
  // A past version may hold other roots than the latest one. They are resolved for this view
  // alone, then roots_ is put back, so isRoot() goes on answering for the latest version.
  if (doc_->isDetached()) {
    std::vector<std::string> saved = roots_;
    if (resolveRoots().isOk()) roots = roots_;
    roots_ = saved;
  }
  // A plain pointer is enough because view_ keeps the old project alive until it is replaced near
  // the end. Don't use it after that assignment.
  const Project* previous = view_.get();
  NodeMapById nodes;

  // Builds the node of `id` and its visible subtree; nullptr when hidden.
  std::function<NodePtr(const crdt::TreeId&, const std::optional<std::string>&)> build =
      [&](const crdt::TreeId& treeId, const std::optional<std::string>& parent) -> NodePtr {
    crdt::ValueMap data = tree.data(treeId).entries();
    // Returning before the children are visited is what hides the whole subtree; the nodes inside
    // need no mark of their own.
    if (isHidden(data)) return nullptr;
    auto node = std::make_shared<Node>();
    node->id = crdt::toString(treeId);
    node->kind = readKind(data);
    node->title = readTitle(data);
    node->parent = parent;
    node->meta = readMeta(data);
    node->goal = readGoal(data);
    const Node* before = previous ? previous->node(node->id) : nullptr;
    if (node->isDoc()) {
      // A text is reused unless an event named its id, which spares reading each manuscript text
      // when, say, one title changes. This holds because changedTexts_ is cleared after a view has
      // taken the changes in, not before.
      bool reuseText = before && before->isDoc() && changedTexts_.count(node->id) == 0;
      node->content = reuseText ? before->content : text(node->id);
    } else {
      for (const crdt::TreeId& child : tree.children(treeId)) {
        // The child list gets the ids of nodes that were built, so hidden children leave no
        // dangling id. This branch serves nodes that aren't docs; tree children of a doc are not
        // walked.
        if (NodePtr built = build(child, node->id)) node->children.push_back(built->id);
      }
    }
    NodePtr result = node;
    // Compares the node field by field. A field added to Node must be added here as well, or a
    // change to it alone would return the old node and never show in the view.
    if (before && before->kind == node->kind && before->title == node->title &&
        before->parent == node->parent && before->goal == node->goal &&
        sameMeta(before->meta, node->meta) && before->content == node->content &&
        before->children == node->children) {
      result = previous->nodePtr(node->id);
    }
    nodes.emplace(result->id, result);
    return result;
  };
  // Builds from each top-level node, not just the three named roots, so an extra top-level node is
  // in the table too.
  for (const crdt::TreeId& top : tree.roots()) build(top, std::nullopt);

  auto view = std::make_shared<Project>();
  view->rootId = roots.size() > 0 ? roots[0] : "";
  view->inboxId = roots.size() > 1 ? roots[1] : "";
  view->trashId = roots.size() > 2 ? roots[2] : "";
  view->nodes = NodeTable(std::move(nodes));
  view->dismissedRecurrences = dismissedList();
  view->lineage = lineage_;
  // No list of changed ids is given for a rebuild, so Lineage::changedBetween() has no answer
  // across this step and readers must compare for themselves.
  view->step = lineage_->declare(std::nullopt);
  view_ = std::move(view);
  structureChanged_ = false;
  changedTexts_.clear();
  seenFrontiers_ = frontiersJson();
  return view_;
}

// Makes a new view that shares every node with the last one except the docs whose text really
// changed. Titles, parents and children are carried over unread, so this is valid only while
// structureChanged_ is false.
ProjectPtr ProjectModel::refreshTexts() {
  std::vector<NodePtr> replaced;
  std::vector<std::string> changedIds;
  for (const std::string& id : changedTexts_) {
    const Node* before = view_->node(id);
    // A changed text may belong to a hidden node or to one that isn't a doc. The view doesn't show
    // that text, so it is passed over.
    if (!before || !before->isDoc()) continue;
    std::u16string now = text(id);
    // An edit that was taken back before this call leaves the text equal. If no text differs, the
    // caller gets the same view object again.
    if (now == before->content) continue;
    // The node is copied, never edited in place, because earlier views still point to it.
    auto node = std::make_shared<Node>(*before);
    node->content = std::move(now);
    replaced.push_back(std::move(node));
    changedIds.push_back(id);
  }
  changedTexts_.clear();
  seenFrontiers_ = frontiersJson();
  if (replaced.empty()) return view_;
  auto view = std::make_shared<Project>(*view_);
  view->nodes = view_->nodes.withReplaced(replaced);
  view->step = lineage_->declare(std::move(changedIds));
  view_ = std::move(view);
  return view_;
}

// ---- field edits

Result<crdt::TreeId> ProjectModel::nodeId(const std::string& id) const {
  // A malformed id and an id the tree doesn't hold give the same error. Hidden nodes pass, since
  // they are still in the tree.
  std::optional<crdt::TreeId> parsed = crdt::parseOpId(id);
  if (!parsed || !doc_->tree(kTree).contains(*parsed)) {
    return Status::notFound("unknown node: " + id);
  }
  return *parsed;
}

Status ProjectModel::requireNode(const std::string& id) const { return nodeId(id).status(); }

Status ProjectModel::setTitle(const std::string& id, const std::string& title) {
  auto node = nodeId(id);
  if (!node) return node.status();
  VELISK_RETURN_IF_ERROR(tree().data(*node).set("title", title));
  doc_->commit();
  return Status::ok();
}

Status ProjectModel::setContent(const std::string& id, std::u16string_view content) {
  VELISK_RETURN_IF_ERROR(requireNode(id));
  VELISK_RETURN_IF_ERROR(doc_->text(id).update(content));
  doc_->commit();
  return Status::ok();
}

Status ProjectModel::setContents(const std::vector<ContentChange>& changes) {
  if (changes.empty()) return Status::ok();
  // The ids are checked before the first write, so an unknown one leaves the document untouched.
  // The single commit makes the batch one undo step.
  for (const ContentChange& change : changes) VELISK_RETURN_IF_ERROR(requireNode(change.id));
  for (const ContentChange& change : changes) {
    VELISK_RETURN_IF_ERROR(doc_->text(change.id).update(change.content));
  }
  doc_->commit();
  return Status::ok();
}

Status ProjectModel::spliceText(const std::string& id, const Splices& splices) {
  VELISK_RETURN_IF_ERROR(requireNode(id));
  crdt::TextRef text = doc_->text(id);
  std::u16string check = text.toU16String();
  // Tries the splices on a copy of the text first. If one doesn't fit, the call returns here with
  // the document unchanged instead of stopping halfway through the real edits.
  VELISK_RETURN_IF_ERROR(applySplices(check, splices));
  for (const Splice& splice : splices) {
    // Splices apply in list order, each position counting in the text as the ones before it left
    // it. Removing before inserting at the same position makes the pair a replacement.
    if (splice.del > 0) VELISK_RETURN_IF_ERROR(text.remove(splice.at, splice.del));
    if (!splice.ins.empty()) VELISK_RETURN_IF_ERROR(text.insert(splice.at, splice.ins));
  }
  if (!splices.empty()) {
    const Splice& first = splices.front();
    const Splice& last = splices.back();
    // The edit continues the run if the place where the last one ended lies within the range it
    // replaces. With an end of 11, deleting one unit at 10 gives 10 <= 11 <= 11 and runs on; an
    // insertion at 0 fails because 11 > 0.
    bool runsOn =
        typing_.doc == id && first.at <= typing_.end && typing_.end <= first.at + first.del;
    // A new number means a new label for joinRun(), so this edit can't merge with the steps of the
    // previous run.
    if (!runsOn) typing_ = TypingRun{id, 0, typing_.number + 1};
    // The last splice is applied last, so its position is already in terms of the final text.
    // Adding the inserted length, in UTF-16 units, gives the place where typing would go on.
    typing_.end = last.at + static_cast<std::uint32_t>(last.ins.size());
    undo_->joinRun("typing " + std::to_string(typing_.number), kTypingMergeMs);
  }
  doc_->commit();
  return Status::ok();
}

// Leaves typing_ alone and joins no run, so each call is an undo step of its own, unlike
// spliceText().
Status ProjectModel::insertText(const std::string& id, std::uint32_t position,
                                std::u16string_view content) {
  VELISK_RETURN_IF_ERROR(requireNode(id));
  VELISK_RETURN_IF_ERROR(doc_->text(id).insert(position, content));
  doc_->commit();
  return Status::ok();
}

Status ProjectModel::appendText(const std::string& id, std::u16string_view content) {
  VELISK_RETURN_IF_ERROR(requireNode(id));
  crdt::TextRef text = doc_->text(id);
  VELISK_RETURN_IF_ERROR(text.insert(text.lengthUtf16(), content));
  doc_->commit();
  return Status::ok();
}

Status ProjectModel::setMeta(const std::string& id, const MetaPatch& patch) {
  auto node = nodeId(id);
  if (!node) return node.status();
  VELISK_RETURN_IF_ERROR(writeMeta(tree().data(*node), patch));
  doc_->commit();
  return Status::ok();
}

Status ProjectModel::setMetas(const std::vector<std::pair<std::string, MetaPatch>>& patches) {
  if (patches.empty()) return Status::ok();
  std::vector<crdt::TreeId> nodes;
  for (const auto& [id, patch] : patches) {
    auto node = nodeId(id);
    if (!node) return node.status();
    nodes.push_back(*node);
  }
  // nodes[i] belongs to patches[i]: the loop above either added one entry per patch or returned
  // before anything was written. If an id occurs twice, its patches apply in list order.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    VELISK_RETURN_IF_ERROR(writeMeta(tree().data(nodes[i]), patches[i].second));
  }
  doc_->commit();
  return Status::ok();
}

Status ProjectModel::setGoal(const std::string& id, std::optional<double> goal) {
  auto node = nodeId(id);
  if (!node) return node.status();
  crdt::MapRef data = tree().data(*node);
  // No goal is stored as a missing key, not as zero.
  VELISK_RETURN_IF_ERROR(goal ? data.set("goal", *goal) : data.remove("goal"));
  doc_->commit();
  return Status::ok();
}

Status ProjectModel::setCover(const std::string& recordJson) {
  VELISK_RETURN_IF_ERROR(doc_->map(kTavlo).set("cover", recordJson));
  doc_->commit("cp:cover");
  return Status::ok();
}

Status ProjectModel::dismissRecurrence(const std::string& text) {
  std::vector<std::string> list = dismissedList();
  if (std::find(list.begin(), list.end(), text) != list.end()) return Status::ok();
  list.push_back(text);
  crdt::ValueList values(list.begin(), list.end());
  VELISK_RETURN_IF_ERROR(doc_->map(kTavlo).set("dismissedRecurrences", std::move(values)));
  doc_->commit();
  return Status::ok();
}

Status ProjectModel::restoreRecurrence(const std::string& text) {
  std::vector<std::string> list = dismissedList();
  auto it = std::find(list.begin(), list.end(), text);
  if (it == list.end()) return Status::ok();
  // Takes out the first match. dismissRecurrence() doesn't add a text twice, so there is normally
  // just one.
  list.erase(it);
  crdt::ValueList values(list.begin(), list.end());
  VELISK_RETURN_IF_ERROR(doc_->map(kTavlo).set("dismissedRecurrences", std::move(values)));
  doc_->commit();
  return Status::ok();
}

// ---- daily words

void ProjectModel::addDailyWords(const std::string& day, double n) {
  // Written as a negation so that NaN is turned away along with zero and negative counts.
  if (!(n > 0)) return;
  crdt::MapRef map = doc_->map(kDailyWords);
  // Each peer adds to its own entry, as in "2026-12-20#42". Two devices that count words on the
  // same day therefore don't overwrite each other, and dailyWords() sums their entries.
  std::string key = day + "#" + std::to_string(doc_->peerId());
  std::optional<crdt::Value> current = map.get(key);
  double before = current && current->isNumber() ? current->asNumber() : 0;
  (void)map.set(key, before + n);
  doc_->commit("cp:daily");
}

// The reference points into the cache, which the next change to the daily words, or forgetView(),
// resets. Copy the list if it must outlive an edit.
const std::vector<DayWords>& ProjectModel::dailyWords() {
  if (dailyWordsCache_) return *dailyWordsCache_;
  std::map<std::string, double> byDay;
  for (const auto& [key, value] : doc_->map(kDailyWords).entries()) {
    if (!value.isNumber() || !(value.asNumber() > 0)) continue;
    // Cuts the key at '#'. If there is none, find() returns npos and the whole key is the day, so
    // bare and per-peer entries add up under one date.
    byDay[key.substr(0, key.find('#'))] += value.asNumber();
  }
  // Created before the loop, so a project without any counts is cached as an empty list too.
  dailyWordsCache_.emplace();
  for (const auto& [day, words] : byDay) dailyWordsCache_->push_back({day, words});
  return *dailyWordsCache_;
}

// Returns just the entries whose key has no '#'. Unlike dailyWords(), it also lets zero and
// negative numbers through.
std::vector<DayWords> ProjectModel::sharedDailyWords() const {
  std::vector<DayWords> out;
  for (const auto& [key, value] : doc_->map(kDailyWords).entries()) {
    if (key.find('#') == std::string::npos && value.isNumber()) {
      out.push_back({key, value.asNumber()});
    }
  }
  return out;
}

crdt::MapRef ProjectModel::dailyWordsMap() { return doc_->map(kDailyWords); }

// ---- undo and version travel

void ProjectModel::setUndoClock(std::function<std::int64_t()> nowMs) {
  undo_->setClock(std::move(nowMs));
}
bool ProjectModel::undo() { return undo_->undo(); }
bool ProjectModel::redo() { return undo_->redo(); }
bool ProjectModel::canUndo() const { return undo_->canUndo(); }
bool ProjectModel::canRedo() const { return undo_->canRedo(); }

Status ProjectModel::checkout(const crdt::Frontiers& frontiers) {
  VELISK_RETURN_IF_ERROR(doc_->checkout(frontiers));
  viewedCheckpoint_.reset();
  forgetView();
  return Status::ok();
}

void ProjectModel::checkoutToLatest() {
  doc_->checkoutToLatest();
  viewedCheckpoint_.reset();
  forgetView();
}

// Refuses a format newer than this code knows. A missing version or one that isn't a number passes
// here, and checkSchema() takes it as 1.
Status ProjectModel::requireKnownSchema() const {
  std::optional<crdt::Value> stored = doc_->map(kSchema).get("version");
  if (stored && stored->isNumber() && stored->asNumber() > kSchemaVersion) {
    return Status::unsupportedVersion(
        "Ce projet vient d'une version plus récente de l'app (format " +
        numberText(stored->asNumber()) + " > " + numberText(kSchemaVersion) +
        ") — mets l'app à jour.");
  }
  return Status::ok();
}

Result<SchemaCheck> ProjectModel::checkSchema() {
  VELISK_RETURN_IF_ERROR(requireKnownSchema());
  crdt::MapRef schema = doc_->map(kSchema);
  std::optional<crdt::Value> stored = schema.get("version");
  bool present = stored && stored->isNumber() && std::isfinite(stored->asNumber());
  double v = present ? stored->asNumber() : 1;
  SchemaCheck check{static_cast<int>(v), kSchemaVersion, {}};
  // The body doesn't run when the stored version equals kSchemaVersion. A lower one, such as 0,
  // enters with n = 1 and returns the error at once, before anything is written.
  for (int n = static_cast<int>(std::floor(v)) + 1; n <= kSchemaVersion; ++n) {
    return Status::invalidArgument("migration manquante vers la version " + std::to_string(n));
  }
  // Writes the number if it wasn't there, and makes no commit when a current one is already
  // stored, so repeated checks add nothing to the document.
  if (v != kSchemaVersion || !check.applied.empty() || !present) {
    VELISK_RETURN_IF_ERROR(schema.set("version", double(kSchemaVersion)));
    doc_->commit("schema");
  }
  return check;
}

}  // namespace velisk::model
