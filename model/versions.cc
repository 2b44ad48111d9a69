// Travelling in time: checkpoint records and their pruning, the automatic
// checkpoint rule, checkout and views of past versions, restoring the text,
// rewrites, and scene snapshots. Records are JSON texts in two root lists.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>

#include "model/markup.h"
#include "model/project_model.h"

namespace velisk::model {
namespace {

using nlohmann::json;

constexpr char kCheckpoints[] = "checkpoints";
constexpr char kDocSnapshots[] = "docSnapshots";

// Milliseconds as the stored records write them (no fraction for integers).
json number(double v) {
  // Whole values become integers so that 5000 prints as "5000" and not "5000.0", which matters
  // because numberText goes into ids and labels. The bound stays below 2^53, where a double still
  // holds each integer exactly, and the finite check comes before the cast.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15) return json(std::int64_t(v));
  return json(v);
}

std::string numberText(double v) { return number(v).dump(); }

// Gives a null value for a non-string, for malformed JSON and for JSON that is not an object.
// Callers therefore need just one is_object test, and a bad entry in the list cannot throw here.
json parseRecord(const crdt::Value& v) {
  if (!v.isString()) return json();
  json parsed = json::parse(v.asString(), nullptr, /*allow_exceptions=*/false);
  return parsed.is_object() ? parsed : json();
}

// An entry needs a string id and readable frontiers to be listed. The other fields fall back to
// defaults: an empty label, time 0 and not automatic.
std::optional<CheckpointRecord> readCheckpoint(const crdt::Value& v) {
  json j = parseRecord(v);
  if (!j.is_object() || !j.contains("id") || !j["id"].is_string() || !j.contains("frontiers") ||
      !j["frontiers"].is_array()) {
    return std::nullopt;
  }
  auto frontiers = crdt::frontiersFromJson(j["frontiers"].dump());
  if (!frontiers) return std::nullopt;
  CheckpointRecord r;
  r.id = j["id"].get<std::string>();
  // The type is tested first because value() with a string default throws when the stored label is
  // of another type.
  r.label = j.value("label", json("")).is_string() ? j.value("label", "") : "";
  r.at = j.contains("at") && j["at"].is_number() ? j["at"].get<double>() : 0;
  r.frontiers = std::move(*frontiers);
  r.automatic = j.contains("auto") && j["auto"] == true;
  return r;
}

// An unreadable entry counts as automatic, so pruning can remove it in time. listCheckpoints skips
// such entries, and counting them as named would keep them forever.
bool isAutomaticEntry(const crdt::Value& v) {
  json j = parseRecord(v);
  return !j.is_object() || (j.contains("auto") && j["auto"] == true);
}

// An unset id matches nothing, so pruning protects no entry when no checkpoint is being viewed or
// restored.
bool hasId(const crdt::Value& v, const std::optional<std::string>& id) {
  if (!id) return false;
  json j = parseRecord(v);
  return j.is_object() && j.contains("id") && j["id"] == json(*id);
}

std::optional<DocSnapshotRecord> readDocSnapshot(const crdt::Value& v) {
  json j = parseRecord(v);
  if (!j.is_object() || !j.contains("id") || !j["id"].is_string() || !j.contains("docId") ||
      !j["docId"].is_string()) {
    return std::nullopt;
  }
  DocSnapshotRecord r;
  r.id = j["id"].get<std::string>();
  r.docId = j["docId"].get<std::string>();
  r.label = j.contains("label") && j["label"].is_string() ? j["label"].get<std::string>() : "";
  r.at = j.contains("at") && j["at"].is_number() ? j["at"].get<double>() : 0;
  // Content is required, unlike the label and the time: without it there would be nothing to
  // restore.
  if (!j.contains("content") || !j["content"].is_string()) return std::nullopt;
  r.content = utf8ToUtf16(j["content"].get<std::string>());
  r.imported = j.contains("imported") && j["imported"] == true;
  return r;
}

std::string trim(const std::string& s) {
  auto first = s.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\n\r\f\v") - first + 1);
}

// Takes milliseconds since the epoch and formats them in the machine's time zone, so the same
// instant can give different labels on two devices.
std::string localHourMinute(double ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char buf[8];
  std::strftime(buf, sizeof buf, "%H:%M", &local);
  return buf;
}

}  // namespace

// ---- checkpoints

Result<std::string> ProjectModel::markCheckpoint(const std::string& label, double at,
                                                 bool automatic) {
  // A checkpoint of a past state would name frontiers the list never keeps.
  VELISK_RETURN_IF_ERROR(requireEditable());
  crdt::ListRef list = doc_->list(kCheckpoints);
  // Time and list length can coincide on two devices working apart; the peer id keeps their ids
  // distinct once the lists are merged.
  std::string id = "cp-" + numberText(at) + "-" + std::to_string(list.length()) + "-" +
                   std::to_string(doc_->peerId());
  // The frontiers are read before the push below, so the checkpoint names the state before its own
  // entry was added.
  json record{{"id", id},
              {"label", label},
              {"at", number(at)},
              {"frontiers", json::parse(crdt::frontiersToJson(doc_->frontiers()))}};
  if (automatic) record["auto"] = true;
  (void)list.push(record.dump());
  // Pruning runs between the push and the commit, so the new entry and the removals it causes land
  // in one commit.
  pruneExcessCheckpoints();
  doc_->commit("cp");
  return id;
}

// Returns an empty optional both when no checkpoint is due and when marking one fails, so a caller
// cannot tell the two apart.
std::optional<std::string> ProjectModel::markAutoCheckpointIfDue(
    CheckpointTrigger trigger, const CheckpointBaselineState& state, double now) {
  if (!state.changedSince || doc_->isDetached()) return std::nullopt;
  double elapsed = now - state.lastAt;
  // A tick needs ten minutes or 300 words; other triggers need one minute and ignore the words.
  // With 299 words after nine minutes a tick does nothing, while a switch would mark a checkpoint.
  bool due = trigger == CheckpointTrigger::kTick ? elapsed >= 600'000 || state.wordsSince >= 300
                                                 : elapsed >= 60'000;
  if (!due) return std::nullopt;
  auto id = markCheckpoint("auto \u2014 " + localHourMinute(now), now, true);
  return id ? std::optional<std::string>(*id) : std::nullopt;
}

// Removes the automatic entries nearest the start of the list until kMaxAutoCheckpoints are left,
// and returns how many went. It does not commit; that is left to the caller. A protected entry is
// not counted, so the list can hold more automatic entries than the limit while one is viewed or
// restored.
std::size_t ProjectModel::pruneExcessCheckpoints() {
  crdt::ListRef list = doc_->list(kCheckpoints);
  std::vector<std::uint32_t> automatic;
  crdt::ValueList values = list.values();
  // The checkpoint being viewed or restored is never a candidate.
  for (std::uint32_t i = 0; i < values.size(); ++i) {
    if (isAutomaticEntry(values[i]) && !hasId(values[i], viewedCheckpoint_) &&
        !hasId(values[i], restoringCheckpoint_)) {
      automatic.push_back(i);
    }
  }
  if (automatic.size() <= kMaxAutoCheckpoints) return 0;
  std::size_t excess = automatic.size() - kMaxAutoCheckpoints;
  // Goes from the highest index down, since each removal shifts the entries after it. With two in
  // excess, automatic[1] goes first and automatic[0] is still right.
  for (std::size_t k = excess; k-- > 0;) (void)list.remove(automatic[k]);
  return excess;
}

// The cache is created before the loop, so an empty list is remembered too. The returned reference
// points into it and must not be kept across changes to the list.
const std::vector<CheckpointRecord>& ProjectModel::listCheckpoints() {
  if (checkpointsCache_) return *checkpointsCache_;
  checkpointsCache_.emplace();
  for (const crdt::Value& v : doc_->list(kCheckpoints).values()) {
    if (auto record = readCheckpoint(v)) checkpointsCache_->push_back(std::move(*record));
  }
  return *checkpointsCache_;
}

// Returns a copy, so the record stays usable after the cache is dropped.
Result<CheckpointRecord> ProjectModel::findCheckpoint(const std::string& id) {
  for (const CheckpointRecord& r : listCheckpoints()) {
    if (r.id == id) return r;
  }
  return Status::notFound("unknown checkpoint: " + id);
}

// The id is looked up in the latest state, not in a past one that may be on view. An unknown id
// therefore leaves the document at the latest state.
Status ProjectModel::checkoutCheckpoint(const std::string& id) {
  if (doc_->isDetached()) checkoutToLatest();
  auto record = findCheckpoint(id);
  if (!record) return record.status();
  VELISK_RETURN_IF_ERROR(checkout(record->frontiers));
  // Set only once the checkout has succeeded; from then on pruning spares this entry.
  viewedCheckpoint_ = id;
  return Status::ok();
}

// Moves the document to the checkpoint just long enough to build the project, then returns to the
// latest state. A past view that was open beforehand is not reopened.
Result<ProjectPtr> ProjectModel::projectAt(const std::string& id) {
  if (doc_->isDetached()) checkoutToLatest();
  auto record = findCheckpoint(id);
  if (!record) return record.status();
  VELISK_RETURN_IF_ERROR(checkout(record->frontiers));
  ProjectPtr past = toProject();
  checkoutToLatest();
  return past;
}

Status ProjectModel::markBeforeRestore(const std::string& id, double now) {
  if (doc_->isDetached()) checkoutToLatest();
  // An unknown id is refused here, before any checkpoint is written.
  VELISK_RETURN_IF_ERROR(findCheckpoint(id).status());
  // The new checkpoint may push the list past its limit: the one about to be
  // restored stays whatever its age.
  restoringCheckpoint_ = id;
  auto marked = markCheckpoint("before-restore:" + numberText(now), now, true);
  // Cleared whether or not marking succeeded; otherwise later prunings would go on sparing this
  // entry.
  restoringCheckpoint_.reset();
  return marked.status();
}

Result<ProjectPtr> ProjectModel::pastForRestore(const std::string& id, double now) {
  // The target's state is read before anything is added to the list.
  auto past = projectAt(id);
  if (!past) return past.status();
  VELISK_RETURN_IF_ERROR(markBeforeRestore(id, now));
  return past;
}

// Restores content, title, goal and metadata of docs that exist both then and now. Scenes written
// since the checkpoint are left as they are. The fields are set one by one, so a failure midway
// leaves the earlier ones restored.
Status ProjectModel::restoreCheckpoint(const std::string& id, double now) {
  auto pastView = pastForRestore(id, now);
  if (!pastView) return pastView.status();
  ProjectPtr past = *pastView;
  VELISK_RETURN_IF_ERROR(bringBackAbsorbed(*past));
  // Read after bringBackAbsorbed, so the comparison below sees what that call changed.
  ProjectPtr present = toProject();
  std::vector<std::string> docs;
  present->nodes.forEach([&](const NodePtr& node) {
    const Node* then = past->node(node->id);
    if (node->isDoc() && then && then->isDoc()) docs.push_back(node->id);
  });
  // Sorting by id makes the order of writes independent of how the nodes are iterated.
  std::sort(docs.begin(), docs.end());
  for (const std::string& docId : docs) {
    const Node& then = *past->node(docId);
    // Inside this loop "now" is the present node, hiding the time parameter of the same name.
    NodePtr now = present->nodePtr(docId);
    // Equal fields are skipped, because each set is an undo step of its own.
    if (then.content != now->content) VELISK_RETURN_IF_ERROR(setContent(docId, then.content));
    if (then.title != now->title) VELISK_RETURN_IF_ERROR(setTitle(docId, then.title));
    if (then.goal != now->goal) VELISK_RETURN_IF_ERROR(setGoal(docId, then.goal));
    // Metadata is written whenever either side has some, without comparing first. Empty past
    // values are put in the patch as well, so a synopsis added since the checkpoint is cleared.
    if (then.meta || now->meta) {
      NodeMeta pastMeta = then.meta.value_or(NodeMeta());
      MetaPatch patch;
      patch.synopsis = pastMeta.synopsis;
      patch.synopsisSeal = pastMeta.synopsisSeal;
      patch.synopsisIA = pastMeta.synopsisIA;
      patch.status = pastMeta.status;
      patch.label = pastMeta.label;
      patch.sectionType = pastMeta.sectionType;
      patch.keywords = pastMeta.keywords;
      patch.includeInCompile = pastMeta.includeInCompile;
      VELISK_RETURN_IF_ERROR(setMeta(docId, patch));
    }
  }
  return Status::ok();
}

// The ids are all checked before anything is written. If no text differs, the result is an ok with
// an empty optional, and no checkpoint is made.
Result<std::optional<std::string>> ProjectModel::applyRewrite(
    const std::vector<ContentChange>& changes, const std::string& label, double now) {
  std::vector<ContentChange> differing;
  for (const ContentChange& change : changes) {
    VELISK_RETURN_IF_ERROR(requireNode(change.id));
    if (text(change.id) != change.content) differing.push_back(change);
  }
  if (differing.empty()) return std::optional<std::string>();
  // Marked before the texts are replaced, so the checkpoint holds the wording the rewrite
  // overwrites. Its id is what the caller gets back.
  auto id = markCheckpoint(label, now, true);
  if (!id) return id.status();
  VELISK_RETURN_IF_ERROR(setContents(differing));
  return std::optional<std::string>(*id);
}

Result<std::optional<std::string>> ProjectModel::applyPolish(
    const std::vector<ContentChange>& changes, double now) {
  return applyRewrite(changes, "before-polish:" + numberText(now), now);
}

// ---- scene snapshots

const std::vector<DocSnapshotRecord>& ProjectModel::allDocSnapshots() {
  if (snapshotsCache_) return *snapshotsCache_;
  snapshotsCache_.emplace();
  for (const crdt::Value& v : doc_->list(kDocSnapshots).values()) {
    if (auto record = readDocSnapshot(v)) snapshotsCache_->push_back(std::move(*record));
  }
  return *snapshotsCache_;
}

// Only adds the entry; committing is up to the caller, which lets snapshotDoc prune in the same
// commit.
std::string ProjectModel::pushDocSnapshot(const std::string& docId, const std::string& label,
                                          double at, std::u16string_view content, bool imported) {
  crdt::ListRef list = doc_->list(kDocSnapshots);
  std::string id = "ds-" + numberText(at) + "-" + std::to_string(list.length()) + "-" +
                   std::to_string(doc_->peerId());
  json record{{"id", id},
              {"docId", docId},
              {"label", trim(label)},
              {"at", number(at)},
              {"content", utf16ToUtf8(content)}};
  if (imported) record["imported"] = true;
  (void)list.push(record.dump());
  return id;
}

Result<std::string> ProjectModel::snapshotDoc(const std::string& docId, const std::string& label,
                                              double at) {
  VELISK_RETURN_IF_ERROR(requireNode(docId));
  std::string id = pushDocSnapshot(docId, label, at, text(docId), false);
  // Keep the newest kDocSnapshotCap non-imported snapshots of this doc.
  crdt::ListRef list = doc_->list(kDocSnapshots);
  crdt::ValueList values = list.values();
  std::vector<std::uint32_t> mine;
  for (std::uint32_t i = 0; i < values.size(); ++i) {
    auto record = readDocSnapshot(values[i]);
    if (record && record->docId == docId && !record->imported) mine.push_back(i);
  }
  // The indices are in list order, so the front ones were added first. With 21 entries and a cap
  // of 20, only mine[0] goes. Removal again runs from the back to keep the smaller indices valid.
  if (mine.size() > kDocSnapshotCap) {
    for (std::size_t k = mine.size() - kDocSnapshotCap; k-- > 0;) (void)list.remove(mine[k]);
  }
  doc_->commit("ds");
  return id;
}

// Imported snapshots neither count towards the cap nor trigger pruning, so bringing in a history
// pushes nothing out.
Result<std::string> ProjectModel::importDocSnapshot(const std::string& docId,
                                                    const std::string& label, double at,
                                                    std::u16string_view content) {
  VELISK_RETURN_IF_ERROR(requireNode(docId));
  std::string id = pushDocSnapshot(docId, label, at, content, true);
  doc_->commit("ds");
  return id;
}

std::vector<DocSnapshotRecord> ProjectModel::docSnapshots(const std::string& docId) {
  std::vector<DocSnapshotRecord> out;
  for (const DocSnapshotRecord& r : allDocSnapshots()) {
    if (r.docId == docId) out.push_back(r);
  }
  // Entries are appended, so reversing puts the last one added first, whatever its time says.
  std::reverse(out.begin(), out.end());
  return out;
}

// Needs only a readable docId, so a doc counts as frozen even when readDocSnapshot would reject
// the entry, for instance for missing content.
std::set<std::string> ProjectModel::frozenDocIds() {
  std::set<std::string> ids;
  for (const crdt::Value& v : doc_->list(kDocSnapshots).values()) {
    json j = parseRecord(v);
    if (j.is_object() && j.contains("docId") && j["docId"].is_string()) {
      ids.insert(j["docId"].get<std::string>());
    }
  }
  return ids;
}

// Writes to the doc the record names at present, so a reassigned snapshot restores into its new
// doc. The snapshot itself stays in the list.
Status ProjectModel::restoreDocSnapshot(const std::string& id) {
  for (const DocSnapshotRecord& r : allDocSnapshots()) {
    if (r.id == id) return setContent(r.docId, r.content);
  }
  return Status::notFound("unknown doc snapshot: " + id);
}

// Does not commit, so the caller decides which step the change belongs to. It edits the parsed
// JSON rather than a DocSnapshotRecord, which keeps fields the record type does not know.
Status ProjectModel::reassignSnapshotsPending(const std::string& fromDocId,
                                              const std::string& toDocId) {
  crdt::ListRef list = doc_->list(kDocSnapshots);
  crdt::ValueList values = list.values();
  for (std::uint32_t i = 0; i < values.size(); ++i) {
    json j = parseRecord(values[i]);
    if (!j.is_object() || j.value("docId", json()) != json(fromDocId)) continue;
    j["docId"] = toDocId;
    VELISK_RETURN_IF_ERROR(list.remove(i));
    // Put back at the index it was taken from, so the positions in values still match the list and
    // the age order used for pruning is kept.
    VELISK_RETURN_IF_ERROR(list.insert(i, j.dump()));
  }
  return Status::ok();
}

Status ProjectModel::reassignDocSnapshots(const std::string& fromDocId,
                                          const std::string& toDocId) {
  VELISK_RETURN_IF_ERROR(reassignSnapshotsPending(fromDocId, toDocId));
  doc_->commit("ds");
  return Status::ok();
}

}  // namespace velisk::model
