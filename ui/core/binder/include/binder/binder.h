// The binder's logic: the rows of the Manuscript, the inbox and the trash, the
// markers that tell what is open, multi-selection, revealing a node, the book
// title, the row menu, the stored collapsed set and filter, and the cache that
// recomputes all this once per change and tells which rows changed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/project.h"
#include "model/vocabulary.h"
#include "store/derived_view.h"

namespace velisk::binder {

// ---- Rows

// One visible row. Immutable once built; the cache shares a row between
// successive states while it is unchanged, so pointer identity means "unchanged".
struct Entry {
  std::string id;
  model::NodeKind kind = model::NodeKind::kDoc;
  std::string title;                       // the display title (UTF-8); empty when `untitled`
  bool untitled = false;                   // the page words it with the catalogue's "untitled"
  int level = 1;                           // 1 for a child of the section's root
  std::optional<std::int64_t> words;       // docs
  std::optional<std::string> sceneNumber;  // docs with `meta.sceneNumber`
  std::optional<double> capturedAt;        // inbox docs with `meta.capturedAt`
  bool operator==(const Entry&) const = default;
};
using EntryPtr = std::shared_ptr<const Entry>;
using Entries = std::vector<EntryPtr>;

// Folder ids collapsed in the Manuscript tree.
using CollapsedSet = std::set<std::string>;

// The display title of `node`: its title, else for a doc the first line of its
// text (displayTitleFromText), else untitled (empty title, flag set).
struct DisplayTitle {
  std::string title;
  bool untitled = false;
};
DisplayTitle displayTitle(const model::Node& node);

// The Manuscript's rows, depth first, not descending into collapsed folders;
// folders only when `foldersOnly` (the reading view). Words come from `figures`,
// which must be the derived view of `project`. Ids that the tree names but the
// view lacks are skipped, and a folder already on the path is not entered again.
Entries manuscriptEntries(const model::Project& project, const store::DerivedView& figures,
                          const CollapsedSet& collapsed, bool foldersOnly);
// The whole trees of the Inbox and of the Trash.
Entries inboxEntries(const model::Project& project, const store::DerivedView& figures);
Entries trashEntries(const model::Project& project, const store::DerivedView& figures);

// The book's title above the lists: the Manuscript root's title unless it is
// empty or "Manuscript", else `boxName`, else untitled.
DisplayTitle headTitle(const model::Project& project, std::string_view boxName);

// ---- Markers of the Manuscript rows

enum class Mark : std::uint8_t {
  kOpen = 1 << 0,          // "ouvert"
  kContainsOpen = 1 << 1,  // "contient-ouvert"
  kShown = 1 << 2,         // "affiche"
  kHere = 1 << 3,          // "ici"
  kContainsHere = 1 << 4,  // "contient-ici"
  kStart = 1 << 5,         // "debut"
  kEnd = 1 << 6,           // "fin"
};

struct Marks {
  std::uint8_t bits = 0;
  bool has(Mark mark) const { return (bits & static_cast<std::uint8_t>(mark)) != 0; }
  // The accessible name adds "marque_contient_ouvert" / "marque_contient_ici".
  bool containsOpen() const { return has(Mark::kContainsOpen); }
  bool containsHere() const { return has(Mark::kContainsHere); }
  // "aria-current" = "location".
  bool currentLocation() const { return has(Mark::kHere) || has(Mark::kContainsHere); }
  // The markers' names in the order of Mark, for "data-marque".
  std::vector<std::string_view> names() const;
  bool operator==(const Marks&) const = default;
};

// The markers of `rows` (the visible Manuscript rows of `project`, as
// manuscriptEntries gives them), one per row, given the open nodes and the
// scene holding the cursor (if any).
std::vector<Marks> manuscriptMarks(const model::Project& project, const Entries& rows,
                                   const std::vector<std::string>& open,
                                   const std::optional<std::string>& cursorScene);

// ---- Selection

// The primary id is the selected node; `ids` in the order chosen.
struct MultiSelection {
  std::string primary;
  std::vector<std::string> ids;
  bool operator==(const MultiSelection&) const = default;
};

// The open nodes: the multi-selection's ids when it belongs to `selected`,
// else `selected` alone, else none.
std::vector<std::string> openNodes(const std::optional<std::string>& selected,
                                   const std::optional<MultiSelection>& multi);

// ⌘/Ctrl-click on `clicked` while `primary` is selected: adds it, or removes it
// when it is in already; removing the last one leaves the selection as it is.
// When the primary itself is removed, the first remaining id becomes primary.
MultiSelection toggleSelection(const std::string& primary,
                               const std::optional<MultiSelection>& current,
                               const std::string& clicked);
// Shift-click on `clicked`: the rows from `primary` to `clicked` inclusive, from
// the primary outwards (reversed when upwards). std::nullopt when either is not
// among `rows`; the click is then a plain one.
std::optional<MultiSelection> rangeSelection(const Entries& rows, const std::string& primary,
                                             const std::string& clicked);

// Revealing `id` in the Manuscript tree: the collapsed set without its
// ancestors (unchanged unless `unfold`), and the row to scroll into view: its
// own, else its nearest visible ancestor's (std::nullopt when none is visible).
// A node outside the Manuscript is its own row.
struct Reveal {
  CollapsedSet collapsed;
  std::optional<std::string> scrollTo;
};
Reveal reveal(const model::Project& project, const CollapsedSet& collapsed, const std::string& id,
              bool unfold, bool foldersOnly = false);

// ---- Row menu

enum class MenuAction : std::uint8_t { kNest, kDuplicate, kCutChapter, kVersions, kTrash };
struct MenuItem {
  MenuAction action;
  std::string key;                   // message key of the label
  std::optional<std::size_t> count;  // "{n}" of the label
  bool operator==(const MenuItem&) const = default;
};
// The items of a Manuscript row's menu, in order. `canCutChapter` is the
// model's peutCouperChapitre for a doc; `checkpoints` the box's number of them.
std::vector<MenuItem> rowMenu(model::NodeKind kind, bool readOnly, bool canCutChapter,
                              std::size_t checkpoints, const model::VocabularyKeys& vocabulary);

// ---- Stored preferences ("tavlo.collapsed", "tavlo.filter")

// A JSON array of folder ids; anything unreadable reads as empty (items that
// are not strings are skipped).
CollapsedSet parseCollapsed(std::string_view stored);
std::string serializeCollapsed(const CollapsedSet& collapsed);

enum class FilterKind : std::uint8_t { kUntagged, kTag, kEntity };
struct Filter {
  FilterKind kind = FilterKind::kUntagged;
  std::string value;  // the tag or the entity's name; empty for untagged
  bool operator==(const Filter&) const = default;
};
// {"kind":"untagged"}, {"kind":"tag","tag":t} or {"kind":"entity","name":n}
// with a non-empty t or n; anything else (or nothing stored) reads as none.
std::optional<Filter> parseFilter(std::optional<std::string_view> stored);
// The stored form; std::nullopt for none (the key is removed).
std::optional<std::string> serializeFilter(const std::optional<Filter>& filter);

// ---- The binder state and its cache

struct BinderInput {
  model::ProjectPtr project;
  store::DerivedViewPtr figures;  // the derived view of `project`
  CollapsedSet collapsed;
  bool foldersOnly = false;       // the reading view
  std::vector<std::string> open;  // openNodes(...)
  std::optional<std::string> cursorScene;
  std::string boxName;
};

// Immutable; shared with whoever publishes it.
struct BinderState {
  std::shared_ptr<const Entries> manuscript;
  std::shared_ptr<const std::vector<Marks>> marks;  // one per Manuscript row
  std::shared_ptr<const Entries> inbox;
  std::shared_ptr<const Entries> trash;
  DisplayTitle head;
};
using BinderStatePtr = std::shared_ptr<const BinderState>;

struct BinderUpdate {
  BinderStatePtr state;
  // The list of rows (their ids or order) changed in some section: the page
  // lays the lists out again.
  bool layoutChanged = false;
  // Rows whose content or markers changed, or that are new; the
  // page redraws these alone when the layout is unchanged.
  std::vector<std::string> changedRows;
  bool headChanged = false;
};

// Keeps the last binder state and computes the next one from the previous:
// rows are reused while the tree and the collapsed set are unchanged; after
// text edits only the edited docs' words and display titles are recomputed;
// the markers are reused while the rows, the open nodes and the cursor scene
// are the same. Owned by whoever publishes the binder to the page (one per open
// box); core thread only.
class BinderCache {
 public:
  BinderCache();
  ~BinderCache();
  BinderCache(const BinderCache&) = delete;
  BinderCache& operator=(const BinderCache&) = delete;

  // The state for `input`. REQUIRES: input.project and input.figures set.
  BinderUpdate update(const BinderInput& input);
  // The last state, or nullptr before the first update.
  BinderStatePtr state() const;
  // How many updates walked the tree (for tests: text edits must not).
  std::size_t treeWalks() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// ---- The protocol's form

// {"head":{title, untitled?}, "manuscript":[row...], "inbox":[...], "trash":[...]};
// a row is {id, kind ("folder"|"doc"), title, untitled?, level, words?,
// sceneNumber?, capturedAt? (inbox), marks ([...], Manuscript), current? }.
nlohmann::json toJson(const BinderState& state);
// The rows of `ids` (those the state holds), each with a "section" member, for
// redrawing changed rows.
nlohmann::json rowsJson(const BinderState& state, const std::vector<std::string>& ids);

}  // namespace velisk::binder
