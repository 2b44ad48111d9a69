// ActiveBox: the open box as the interface sees it (desktop road): its model,
// view and derived figures, flushing (at once or 80 ms after the first
// unflushed text edit) with the daily words, leaving, and the box library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "i18n/catalogue.h"
#include "model/project_model.h"
#include "store/box_store.h"
#include "store/derived_view.h"
#include "store/local_storage.h"
#include "store/timers.h"

namespace velisk::store {

// A text edit is flushed this long after the first edit not yet flushed.
inline constexpr double kTextFlushDelayMs = 80;

// Local storage keys of the open box ("tavlo.pending." + id, ...).
std::string pendingKey(std::string_view boxId);
std::string wordCountsKey(std::string_view boxId);

// The local date of `nowMs` (ms since the epoch) as YYYY-MM-DD.
std::string localDay(double nowMs);

struct ActiveBoxEnv {
  DesktopBoxStore* store = nullptr;
  LocalStorage* storage = nullptr;  // may be null: the keys are conveniences
  model::ModelEnv modelEnv = model::ModelEnv::system();
  // The day words are counted under; localDay by default.
  std::function<std::string(double nowMs)> today = localDay;
  // The interface's catalogue: the language a new box is seeded in (English
  // when null).
  const i18n::Catalogue* catalogue = nullptr;
  // The new box when there is none to open (a seeded one by default).
  std::function<std::unique_ptr<model::ProjectModel>()> fallback;
};

// The open box. Built by `start` once the box is loaded; owns its model.
// Core thread only. The store, the storage and the timers must outlive it.
//
// Not here yet, as the views that fill them are not: `inbox`, `trash`,
// `dashboard`, `links` and `plan` of the derived view, `search`, `planFrom`,
// `cards`, and the pairing and relay state (`sync`, `copie`,
// `concurrentEdits`, `dismissConcurrentEdits`).
class ActiveBox {
 public:
  // How the box was opened, for the message the interface shows.
  struct Opening {
    OpenOutcome outcome = OpenOutcome::kNew;
    std::vector<std::string> movedAside;  // where an unreadable file went
    Status problem;                       // why it could not be read
    std::optional<StoreHold> hold;        // why the box opened read-only
  };

  // The start-up of the default box, in order: load (snapshot and journal,
  // or the fallback), import the pending update of local storage, schema
  // check, text identity, word-count cache seeded from local storage, derived
  // view and word baselines, first save. Fails, with nothing opened and
  // nothing written, when the box file cannot be read now (kIOError), is of a
  // newer format (kUnsupportedVersion), or could not be read and could not
  // be moved aside either.
  static Result<std::unique_ptr<ActiveBox>> start(ActiveBoxEnv env);
  // Leaves the box (`close`) unless that was done.
  ~ActiveBox();
  ActiveBox(const ActiveBox&) = delete;
  ActiveBox& operator=(const ActiveBox&) = delete;

  model::ProjectModel& lp() { return *model_; }
  const model::ProjectPtr& project() const { return project_; }
  const DerivedViewPtr& derived() const { return derived_; }
  // The derived view of `project()` now: the texts edited since the last
  // flush are counted at once (the flush then finds them counted).
  DerivedViewPtr currentDerived() { return builder_.update(project_); }
  // Words in the Manuscript and the Inbox.
  std::int64_t words() const { return derived_->manuscriptWords + derived_->inboxWords; }
  bool detached() const { return model_->isDetached(); }
  // The storage-cleared state ("efface", "illisible"): a web road facility,
  // always none here; see `opening` for an unreadable box file.
  std::optional<std::string> effacement() const { return std::nullopt; }
  // Manuscript words added since the box was opened, imports excepted.
  std::int64_t sessionWords() const;
  const Opening& opening() const { return opening_; }
  // Whether the box may change: not while a past version is shown, nor while
  // the store holds it read-only (kBusy with the reason).
  Status requireWritable() const;
  // The writer chose to edit a held box: its journal is kept aside
  // (`DesktopBoxStore::releaseHold`), then the box is saved. Returns where the
  // journal was kept.
  Result<std::string> releaseHold();

  // Publishes the changes now: derived view, daily words, save.
  void bump();
  // The same for a text edit, 80 ms after the first edit not yet flushed; the
  // Project view is refreshed at once.
  void bumpText();
  // Runs `action`, which adds imported text; the Manuscript words it added
  // never count as written. Then flushes. Returns what `action` returned.
  Status withImport(const std::function<Status(model::ProjectModel&)>& action);
  // Makes `model` the open box under the current id (a project file opened,
  // a copy restored): the current box is flushed and saved first; the next
  // save writes `model` over the box file, importing the old file first
  // only when they share history.
  Status open(std::unique_ptr<model::ProjectModel> model);

  // The text of doc `id` in the current view (empty when unknown).
  std::u16string text(const std::string& id) const;
  // Docs whose text has no tag, and docs with a tag answering to `tag`, in
  // tree order (Manuscript, Inbox, Trash).
  std::vector<std::string> untagged() const;
  std::vector<std::string> byTag(std::u16string_view tag) const;

  // Leaving (the window hidden or closed): runs a pending text flush, stores
  // the pending update (or removes it when everything is saved) and the
  // word-count cache.
  void leave();
  // `leave`, then compacts the box file and forgets the box. Idempotent.
  Status close();
  // Whether the last `leave` stored the pending update (or found nothing
  // pending); false when local storage refused it, or without local storage.
  bool pendingKept() const { return pendingKept_; }

  // Tells `listener` after each flush that a new view is published.
  using ViewListener = std::function<void(const model::ProjectPtr&, const DerivedViewPtr&)>;
  std::uint64_t subscribeViews(ViewListener listener);
  void unsubscribeViews(std::uint64_t id);

  // The box library: one box on the desktop road.
  class Library {
   public:
    const std::string& current() const { return box_->boxId_; }
    std::vector<BoxSummary> list() const { return box_->env_.store->list(); }
    // The open box only; any other id is web-only.
    Status open(std::string_view id);
    Result<std::string> create(std::string_view title);
    Result<std::string> createFilled(std::string_view title,
                                     const std::function<Status(model::ProjectModel&)>& fill);
    Status remove(std::string_view id);
    Result<model::ProjectPtr> read(std::string_view id) const;
    // Sets the Manuscript title of the open box (there is no box record here).
    Status rename(std::string_view id, const std::string& title);
    Status setCover(std::string_view id, const std::string& recordJson);
    Status fileFeuillet(const std::string& noteId, std::string_view boxId);
    Result<std::string> makeBoxFromFeuillet(const std::string& noteId);

   private:
    friend class ActiveBox;
    explicit Library(ActiveBox* box) : box_(box) {}
    ActiveBox* box_;
  };
  Library& boxes() { return library_; }

 private:
  explicit ActiveBox(ActiveBoxEnv env);
  // Schema check, text identity, word-count seed, derived view, baselines,
  // first save: the start of `model_` once loaded.
  Status startModel(bool seedWordCounts);
  void publish();
  // The docs, in tree order, whose tags `keep` accepts.
  std::vector<std::string> docsWhere(
      const std::function<bool(const std::vector<std::u16string>& tags)>& keep) const;
  Timers& timers() { return env_.store->timers(); }

  ActiveBoxEnv env_;
  std::string boxId_{kDefaultBoxId};
  std::unique_ptr<model::ProjectModel> model_;
  DerivedViewBuilder builder_;
  model::ProjectPtr project_;
  DerivedViewPtr derived_;
  Opening opening_;
  Library library_{this};

  TimerId textFlush_ = 0;
  std::int64_t previousTotal_ = 0;       // Manuscript words at the last flush
  std::int64_t importedSinceFlush_ = 0;  // words imported since the last flush
  std::int64_t openingTotal_ = 0;        // Manuscript words when opened
  std::int64_t importedSinceOpen_ = 0;   // words imported since opened
  crdt::VersionVector backupVersion_;    // last handed to the daily backup
  bool closed_ = false;
  bool pendingKept_ = false;
  std::uint64_t nextListener_ = 1;
  std::vector<std::pair<std::uint64_t, ViewListener>> listeners_;
};

}  // namespace velisk::store
