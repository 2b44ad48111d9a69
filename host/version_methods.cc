// The versions of the open box as protocol methods: each reads its params,
// runs the model's checkpoint or snapshot operation, and publishes the change
// (save included) before it answers.
#include "host/version_methods.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "host/params.h"
#include "model/markup.h"
#include "version_compare.h"

namespace velisk::host {
namespace {

using model::CheckpointTrigger;

// How many checkpoints one page of the list holds.
constexpr std::size_t kVersionsPage = 50;
// The label of a named version whose name is empty.
constexpr const char* kUnnamedVersion = "sans nom";

// What the automatic-checkpoint rule compares with: the state after the last
// automatic checkpoint (or the first trigger).
struct Baseline {
  // The model's version at that moment; a later version that differs means something changed.
  crdt::Frontiers frontiers;
  std::int64_t words = 0;
  // Read from the same clock as the triggers, in milliseconds.
  double at = 0;
};

// State shared by the handlers of one addVersionMethods call. The box is not owned here and must
// outlive them; box() and model() look it up at each use instead of keeping a reference.
struct Versions {
  OpenBox* open = nullptr;
  NowMs now;
  std::optional<Baseline> baseline;
  std::optional<std::string> viewing;  // the checkpoint shown while detached
  std::size_t liveCount = 0;           // checkpoints of the present, kept while detached

  store::ActiveBox& box() { return open->box(); }
  model::ProjectModel& model() { return open->box().lp(); }
};
using VersionsPtr = std::shared_ptr<Versions>;

std::string trimmed(const std::string& text) {
  constexpr const char* kSpace = " \t\n\r\f\v";
  std::size_t first = text.find_first_not_of(kSpace);
  // Blank input must leave here: substr with npos as its start would throw. Otherwise " kept " has
  // first 1 and last 4, so 4 characters are taken.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The gate for methods that change the box. It refuses while a past version is shown, so handlers
// call it before touching the model.
Status requireLive(Versions& v) { return v.box().requireWritable(); }

// Publishes what changed (and saves it).
Json published(Versions& v, Json answer = Json::object()) {
  v.box().bump();
  return answer;
}

void returnToPresent(Versions& v) {
  // Cleared even when the box is not detached. The bump comes only after a real return, so calling
  // this on the present publishes nothing.
  v.viewing.reset();
  if (!v.box().detached()) return;
  v.model().checkoutToLatest();
  v.box().bump();
}

std::size_t checkpointCount(Versions& v) {
  // Counts afresh only on the present; while detached the last count taken there is answered.
  if (!v.box().detached()) v.liveCount = v.model().listCheckpoints().size();
  return v.liveCount;
}

Baseline currentBaseline(Versions& v) {
  return Baseline{v.model().version(), v.box().words(), v.now()};
}

// Asks the automatic-checkpoint rule; the first trigger only records the
// baseline. The id of the checkpoint taken, or null.
Json takeIfDue(Versions& v, CheckpointTrigger trigger) {
  // A trigger that cannot write is no error: the caller gets null and its own method still
  // succeeds.
  if (!v.box().requireWritable().isOk()) return nullptr;
  if (!v.baseline) {
    v.baseline = currentBaseline(v);
    return nullptr;
  }
  const Baseline& base = *v.baseline;
  model::CheckpointBaselineState state;
  state.changedSince = v.model().version() != base.frontiers;
  // The absolute difference, so going from 500 words to 400 counts as 100, just like adding them.
  state.wordsSince = static_cast<double>(std::llabs(v.box().words() - base.words));
  state.lastAt = base.at;
  std::optional<std::string> id = v.model().markAutoCheckpointIfDue(trigger, state, v.now());
  // When the rule says no, the baseline stays, so changes and elapsed time keep adding up until
  // the next trigger.
  if (!id) return nullptr;
  v.box().bump();  // saved; its daily-words commit belongs to the baseline
  v.baseline = currentBaseline(v);
  return *id;
}

void scheduleTick(const VersionsPtr& v) {
  // The timer holds only a weak pointer, so it does not keep the state alive. Once the handlers
  // are gone, the next tick finds nothing and the chain ends.
  std::weak_ptr<Versions> weak = v;
  v->open->timers().schedule(kCheckpointTickMs, [weak] {
    VersionsPtr live = weak.lock();
    if (!live) return;
    (void)takeIfDue(*live, CheckpointTrigger::kTick);
    // Each tick schedules the next, whether or not a checkpoint was taken.
    scheduleTick(live);
  });
}

Json checkpointJson(const model::CheckpointRecord& record) {
  return Json{{"id", record.id},
              {"label", record.label},
              {"at", record.at},
              {"automatic", record.automatic}};
}

Result<std::size_t> offsetParam(const Json& params) {
  auto it = params.find("offset");
  if (it == params.end() || it->is_null()) return std::size_t{0};
  // Parsed JSON stores a non-negative integer as unsigned, so -1, 1.5 and "3" are all refused
  // here.
  if (!it->is_number_unsigned()) return Status::invalidArgument("needs a count offset");
  return it->get<std::size_t>();
}

// Newest first, one page from `offset`, and how many there are.
Result<Json> listPage(Versions& v, const Json& params) {
  auto offset = offsetParam(params);
  if (!offset) return offset.status();
  // Done after the offset is checked, so a bad request does not end the viewing of a past version.
  returnToPresent(v);
  const std::vector<model::CheckpointRecord>& all = v.model().listCheckpoints();
  Json page = Json::array();
  // An offset at or past the end gives an empty page, still with the total.
  for (std::size_t i = *offset; i < all.size() && page.size() < kVersionsPage; ++i) {
    // The model lists oldest first, hence the mirrored index: with 52 records, offset 50 reads
    // indexes 1 and 0.
    page.push_back(checkpointJson(all[all.size() - 1 - i]));
  }
  return Json{{"versions", std::move(page)}, {"total", all.size()}};
}

Result<Json> mark(Versions& v, const Json& params) {
  VELISK_RETURN_IF_ERROR(requireLive(v));
  auto label = optionalString(params, "label");
  if (!label) return label.status();
  std::string name = trimmed(label->value_or(""));
  // A named version changes nothing the automatic rule should count.
  bool unchanged = v.baseline && v.model().version() == v.baseline->frontiers;
  auto id = v.model().markCheckpoint(name.empty() ? kUnnamedVersion : name, v.now());
  if (!id) return id.status();
  Json answer = published(v, Json{{"id", *id}});
  // Only the frontiers move on; the words and the time stay, so naming a version does not restart
  // the wait. If edits were already pending, nothing is moved and they still count.
  if (unchanged) v.baseline->frontiers = v.model().version();
  return answer;
}

Result<Json> view(Versions& v, const Json& params) {
  auto id = stringParam(params, "id");
  if (!id) return id.status();
  // Called for its side effect: it records the present's count before the checkout detaches the
  // box.
  checkpointCount(v);
  VELISK_RETURN_IF_ERROR(v.model().checkoutCheckpoint(*id));
  // Set before publishing, because the versions topic reads it. There is no live check, so one
  // past version can follow another directly.
  v.viewing = *id;
  return published(v, Json{{"viewing", *id}});
}

Result<Json> compare(Versions& v, const Json& params) {
  auto id = stringParam(params, "id");
  auto doc = optionalString(params, "doc");
  if (!id) return id.status();
  if (!doc) return doc.status();
  // The comparison needs the present's project, so asking for one ends any viewing.
  returnToPresent(v);
  auto past = v.model().projectAt(*id);
  if (!past) return past.status();
  return compareJson(**past, *v.model().toProject(), *doc);
}

// Runs one of the model's restores from the present; the box is saved after.
Result<Json> restore(Versions& v, const Json& params,
                     Status (model::ProjectModel::*how)(const std::string&, double)) {
  auto id = stringParam(params, "id");
  if (!id) return id.status();
  // Must come before the live check, which would refuse a restore asked for while a past version
  // is shown.
  returnToPresent(v);
  VELISK_RETURN_IF_ERROR(requireLive(v));
  Status restored = (v.model().*how)(*id, v.now());
  // Published before the status is looked at, so whatever the model changed before failing is
  // saved and sent too.
  Json answer = published(v);
  if (!restored) return restored;
  return answer;
}

Json snapshotJson(const model::DocSnapshotRecord& record) {
  return Json{
      {"id", record.id}, {"label", record.label}, {"at", record.at}, {"imported", record.imported}};
}

Result<Json> freeze(Versions& v, const Json& params) {
  VELISK_RETURN_IF_ERROR(requireLive(v));
  auto doc = stringParam(params, "doc");
  auto label = optionalString(params, "label");
  if (!doc) return doc.status();
  if (!label) return label.status();
  // An empty label goes to the model as it is; the fallback name is for checkpoints only.
  auto id = v.model().snapshotDoc(*doc, trimmed(label->value_or("")), v.now());
  if (!id) return id.status();
  return published(v, Json{{"id", *id}});
}

// Neither requires the present nor returns to it, so listing leaves a viewed version on show.
Result<Json> snapshotList(Versions& v, const Json& params) {
  auto doc = stringParam(params, "doc");
  if (!doc) return doc.status();
  Json list = Json::array();
  for (const model::DocSnapshotRecord& record : v.model().docSnapshots(*doc)) {
    list.push_back(snapshotJson(record));
  }
  return Json{{"snapshots", std::move(list)}};
}

Result<Json> snapshotRestore(Versions& v, const Json& params) {
  VELISK_RETURN_IF_ERROR(requireLive(v));
  auto id = stringParam(params, "id");
  if (!id) return id.status();
  VELISK_RETURN_IF_ERROR(v.model().restoreDocSnapshot(*id));
  return published(v);
}

using VersionMethod = Result<Json> (*)(Versions&, const Json&);

// Each handler holds its own share of the state, which lives as long as one of them does. Methods
// are plain function pointers, so a lambda passed here must capture nothing.
void addOn(Dispatcher& dispatcher, const VersionsPtr& v, const char* name, VersionMethod method) {
  dispatcher.add(name, [v, method](const Json& params) { return method(*v, params); });
}

void addCheckpointMethods(Dispatcher& dispatcher, const VersionsPtr& v) {
  addOn(dispatcher, v, "versions.list", listPage);
  // Unlike the list, the count does not leave a viewed version.
  addOn(dispatcher, v, "versions.count", [](Versions& v, const Json&) -> Result<Json> {
    return Json{{"count", checkpointCount(v)}};
  });
  addOn(dispatcher, v, "versions.mark", mark);
  addOn(dispatcher, v, "versions.view", view);
  addOn(dispatcher, v, "versions.present", [](Versions& v, const Json&) -> Result<Json> {
    returnToPresent(v);
    return Json::object();
  });
  addOn(dispatcher, v, "versions.compare", compare);
  addOn(dispatcher, v, "versions.restoreText", [](Versions& v, const Json& params) {
    return restore(v, params, &model::ProjectModel::restoreCheckpoint);
  });
  addOn(dispatcher, v, "versions.restoreAll", [](Versions& v, const Json& params) {
    return restore(v, params, &model::ProjectModel::restoreCheckpointFull);
  });
}

void addTriggerMethods(Dispatcher& dispatcher, const VersionsPtr& v) {
  addOn(dispatcher, v, "versions.selectionChanged", [](Versions& v, const Json&) -> Result<Json> {
    return Json{{"checkpoint", takeIfDue(v, CheckpointTrigger::kSwitch)}};
  });
  addOn(dispatcher, v, "versions.save", [](Versions& v, const Json&) -> Result<Json> {
    v.box().bump();  // saved now, whatever the rule says
    return Json{{"checkpoint", takeIfDue(v, CheckpointTrigger::kSave)}};
  });
}

void addSnapshotMethods(Dispatcher& dispatcher, const VersionsPtr& v) {
  addOn(dispatcher, v, "snapshots.freeze", freeze);
  addOn(dispatcher, v, "snapshots.list", snapshotList);
  addOn(dispatcher, v, "snapshots.restore", snapshotRestore);
  addOn(dispatcher, v, "snapshots.frozen", [](Versions& v, const Json&) -> Result<Json> {
    std::set<std::string> ids = v.model().frozenDocIds();
    return Json{{"docs", Json(std::vector<std::string>(ids.begin(), ids.end()))}};
  });
}

}  // namespace

// Each call makes separate state, so two dispatchers on one box have their own baselines and
// viewed ids. Without topics none is defined, and an empty clock means the system's.
void addVersionMethods(Dispatcher& dispatcher, OpenBox* open, Topics* topics, NowMs now) {
  auto v = std::make_shared<Versions>();
  v->open = open;
  v->now = now ? std::move(now) : NowMs(store::TimerQueue::systemNowMs);
  addCheckpointMethods(dispatcher, v);
  addTriggerMethods(dispatcher, v);
  addSnapshotMethods(dispatcher, v);
  if (topics) {
    topics->define("versions", [v] {
      return Json{{"count", checkpointCount(*v)},
                  {"viewing", v->viewing ? Json(*v->viewing) : Json(nullptr)}};
    });
  }
  scheduleTick(v);
}

}  // namespace velisk::host
