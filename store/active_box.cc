// The open box: its start-up, flushing with daily words, leaving, and the
// one-box library of the desktop road.
//
// Invariants:
// (1) Words written today are counted from the Manuscript total at each
//     flush: max(0, new total - previous total - words imported since the
//     previous flush). Imports never count, and deleting never subtracts.
// (2) At most one text flush waits at a time, due 80 ms after the first edit
//     it covers; a flush of any kind cancels it.
// (3) The changes not yet saved are kept in the model (and, on leaving, in
//     the pending key), so a failed save loses nothing and the next retries.
#include "store/active_box.h"

#include <ctime>
#include <utility>

#include "base/base64.h"
#include "model/markup_refs.h"
#include "store/box_seed.h"

namespace velisk::store {
namespace {

std::string toText(const crdt::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

std::string pendingKey(std::string_view boxId) { return "tavlo.pending." + std::string(boxId); }
std::string wordCountsKey(std::string_view boxId) {
  return "tavlo.wordcounts." + std::string(boxId);
}

std::string localDay(double nowMs) {
  std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

ActiveBox::ActiveBox(ActiveBoxEnv env) : env_(std::move(env)) {}

Result<std::unique_ptr<ActiveBox>> ActiveBox::start(ActiveBoxEnv env) {
  if (!env.fallback) {
    env.fallback = [modelEnv = env.modelEnv, catalogue = env.catalogue] {
      return newSeededBox(modelEnv, catalogue ? *catalogue : i18n::Catalogue());
    };
  }
  std::unique_ptr<ActiveBox> box(new ActiveBox(std::move(env)));
  Result<LoadedBox> loaded =
      box->env_.store->load(box->boxId_, box->env_.fallback, box->env_.modelEnv);
  if (!loaded.isOk()) return loaded.status();
  box->model_ = std::move(loaded->model);
  box->opening_ = {loaded->outcome, std::move(loaded->movedAside), loaded->problem, loaded->hold};
  // The changes a previous run could not confirm as saved.
  if (LocalStorage* storage = box->env_.storage) {
    if (std::optional<std::string> pending = storage->get(pendingKey(box->boxId_))) {
      if (Result<std::string> bytes = decodeBase64(*pending); bytes.isOk()) {
        (void)box->model_->doc().import(crdt::Bytes(bytes->begin(), bytes->end()));
      }
    }
  }
  if (Status started = box->startModel(true); !started.isOk()) {
    box->closed_ = true;  // nothing is written when it goes
    return started;
  }
  return box;
}

Status ActiveBox::startModel(bool seedWordCounts) {
  // A newer format (the journal or pending changes may bring it) is never
  // written by this version.
  Result<model::SchemaCheck> schema = model_->checkSchema();
  if (!schema.isOk()) return schema.status();
  model_->ensureTextId();
  project_ = model_->toProject();
  if (seedWordCounts && env_.storage) {
    if (std::optional<std::string> json = env_.storage->get(wordCountsKey(boxId_))) {
      builder_.seedCache(*json, *project_);
    }
  }
  derived_ = builder_.update(project_);
  previousTotal_ = openingTotal_ = derived_->manuscriptWords;
  importedSinceFlush_ = importedSinceOpen_ = 0;
  backupVersion_ = model_->doc().oplogVersion();
  (void)env_.store->save(*model_);  // reported through the save status
  return Status::ok();
}

Status ActiveBox::requireWritable() const {
  if (model_->isDetached()) return Status::busy("read-only: a past version is shown");
  if (env_.store->hold()) return Status::busy("read-only: " + env_.store->hold()->detail);
  return Status::ok();
}

Result<std::string> ActiveBox::releaseHold() {
  Result<std::string> kept = env_.store->releaseHold();
  if (!kept.isOk()) return kept.status();
  opening_.hold.reset();
  bump();  // writes the box whole, then a new journal
  return kept;
}

ActiveBox::~ActiveBox() {
  (void)close();
  if (textFlush_ != 0) timers().cancel(textFlush_);  // an edit after closing
}

std::int64_t ActiveBox::sessionWords() const {
  std::int64_t added = derived_->manuscriptWords - openingTotal_ - importedSinceOpen_;
  return added > 0 ? added : 0;
}

void ActiveBox::bump() {
  if (textFlush_ != 0) timers().cancel(textFlush_);
  textFlush_ = 0;
  project_ = model_->toProject();
  derived_ = builder_.update(project_);
  if (!model_->isDetached()) {
    std::int64_t total = derived_->manuscriptWords;
    std::int64_t written = total - previousTotal_ - importedSinceFlush_;
    importedSinceFlush_ = 0;
    previousTotal_ = total;
    if (written > 0) {
      model_->addDailyWords(env_.today(timers().nowMs()), static_cast<double>(written));
    }
  }
  crdt::VersionVector before = model_->doc().oplogVersion();
  (void)env_.store->save(*model_);  // reported through the save status
  if (model_->doc().oplogVersion() != before) {
    // The save merged another writer's changes: they show now, and their
    // words are neither written today nor added in this session.
    project_ = model_->toProject();
    derived_ = builder_.update(project_);
    importedSinceOpen_ += derived_->manuscriptWords - previousTotal_;
    previousTotal_ = derived_->manuscriptWords;
  }
  publish();
}

void ActiveBox::bumpText() {
  project_ = model_->toProject();
  if (textFlush_ == 0) {
    textFlush_ = timers().schedule(kTextFlushDelayMs, [this] {
      textFlush_ = 0;
      bump();
    });
  }
}

Status ActiveBox::withImport(const std::function<Status(model::ProjectModel&)>& action) {
  std::int64_t before = builder_.update(model_->toProject())->manuscriptWords;
  Status outcome = action(*model_);
  std::int64_t added = builder_.update(model_->toProject())->manuscriptWords - before;
  if (added > 0) {
    importedSinceFlush_ += added;
    importedSinceOpen_ += added;
  }
  bump();
  return outcome;
}

Status ActiveBox::open(std::unique_ptr<model::ProjectModel> model) {
  if (!model) return Status::invalidArgument("no model to open");
  // A held box's files stay as they are until the writer chooses.
  if (env_.store->hold()) return Status::busy("read-only: " + env_.store->hold()->detail);
  if (textFlush_ != 0) bump();
  if (env_.storage) (void)env_.storage->set(wordCountsKey(boxId_), builder_.cacheJson());
  Status saved = env_.store->save(*model_);
  // The pending key holds the left document's changes; once they are saved
  // it must not be imported into the new one.
  if (saved.isOk() && env_.storage) (void)env_.storage->remove(pendingKey(boxId_));
  env_.store->adopt(*model);
  model_ = std::move(model);
  Status started = startModel(false);  // the reader checked its format
  publish();
  return started;
}

std::u16string ActiveBox::text(const std::string& id) const {
  const model::Node* node = project_->node(id);
  return node && node->isDoc() ? node->content : std::u16string();
}

std::vector<std::string> ActiveBox::docsWhere(
    const std::function<bool(const std::vector<std::u16string>& tags)>& keep) const {
  // The order is the derived view's, which every flush brings up to date;
  // the texts are those of the current view.
  std::vector<std::string> ids;
  for (const std::string& id : *derived_->docOrder) {
    const model::Node* node = project_->node(id);
    if (node && keep(model::tagsOf(node->content))) ids.push_back(id);
  }
  return ids;
}

std::vector<std::string> ActiveBox::untagged() const {
  return docsWhere([](const std::vector<std::u16string>& tags) { return tags.empty(); });
}

std::vector<std::string> ActiveBox::byTag(std::u16string_view tag) const {
  return docsWhere([tag](const std::vector<std::u16string>& tags) {
    for (const std::u16string& t : tags) {
      if (model::tagAnswersTo(t, tag)) return true;
    }
    return false;
  });
}

void ActiveBox::leave() {
  if (closed_ || !model_) return;
  if (textFlush_ != 0) bump();
  pendingKept_ = false;
  if (!env_.storage) return;
  const std::optional<crdt::VersionVector>& written = env_.store->written();
  crdt::VersionVector now = model_->doc().oplogVersion();
  // Storage failures are only noted: the key is a fallback.
  if (written && *written == now) {
    (void)env_.storage->remove(pendingKey(boxId_));
    pendingKept_ = true;
  } else {
    crdt::Bytes update = model_->doc().exportUpdates(written ? *written : crdt::VersionVector());
    pendingKept_ = env_.storage->set(pendingKey(boxId_), encodeBase64(toText(update))).isOk();
  }
  (void)env_.storage->set(wordCountsKey(boxId_), builder_.cacheJson());
}

Status ActiveBox::close() {
  if (closed_ || !model_) return Status::ok();
  leave();
  closed_ = true;
  Status outcome = env_.store->close();
  if (outcome.isOk() && env_.storage) (void)env_.storage->remove(pendingKey(boxId_));
  return outcome;
}

std::uint64_t ActiveBox::subscribeViews(ViewListener listener) {
  listeners_.emplace_back(nextListener_, std::move(listener));
  return nextListener_++;
}

void ActiveBox::unsubscribeViews(std::uint64_t id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void ActiveBox::publish() {
  auto listeners = listeners_;  // a listener may unsubscribe while told
  for (const auto& [id, listener] : listeners) listener(project_, derived_);
}

// ---- the library of the desktop road: one box

namespace {
Status webOnly() { return Status::invalidArgument(kWebOnlyMessage); }
}  // namespace

Status ActiveBox::Library::open(std::string_view id) {
  return id == box_->boxId_ ? Status::ok() : webOnly();
}
Result<std::string> ActiveBox::Library::create(std::string_view title) {
  return box_->env_.store->create(title);
}
Result<std::string> ActiveBox::Library::createFilled(
    std::string_view title, const std::function<Status(model::ProjectModel&)>&) {
  return box_->env_.store->create(title);
}
Status ActiveBox::Library::remove(std::string_view id) { return box_->env_.store->remove(id); }

Result<model::ProjectPtr> ActiveBox::Library::read(std::string_view id) const {
  if (id != box_->boxId_) return webOnly();
  return box_->project_;
}

Status ActiveBox::Library::rename(std::string_view id, const std::string& title) {
  if (id != box_->boxId_) return webOnly();
  VELISK_RETURN_IF_ERROR(box_->model_->setTitle(box_->model_->rootId(), title));
  box_->bump();
  return Status::ok();
}

Status ActiveBox::Library::setCover(std::string_view id, const std::string& recordJson) {
  if (id != box_->boxId_) return webOnly();
  VELISK_RETURN_IF_ERROR(box_->model_->setCover(recordJson));
  box_->bump();
  return Status::ok();
}

Status ActiveBox::Library::fileFeuillet(const std::string&, std::string_view) { return webOnly(); }
Result<std::string> ActiveBox::Library::makeBoxFromFeuillet(const std::string&) {
  return webOnly();
}

}  // namespace velisk::store
