// The derived view of the open box: the figures computed from a Project view
// (words per doc and per root, chapters, scenes), kept up to date by counting
// again only the docs whose text changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/project.h"
#include "model/word_count.h"

namespace velisk::store {

// Which root a doc stands under.
enum class Section : std::uint8_t { kManuscript, kInbox, kTrash };

struct DocFigures {
  Section section = Section::kManuscript;
  std::int64_t words = 0;
};

// Immutable once built; shared between the box and its readers. The members
// the board, goals and links views need join as those views land.
struct DerivedView {
  std::int64_t manuscriptWords = 0;
  std::int64_t inboxWords = 0;
  std::int64_t trashWords = 0;
  // Folders of the Manuscript that hold no folder (a part holds chapters).
  std::int64_t chapters = 0;
  // Docs of the Manuscript.
  std::int64_t scenes = 0;
  // Every visible doc of the box.
  std::unordered_map<std::string, DocFigures> docs;
  // Their ids in tree order: the Manuscript, the Inbox, then the Trash, each
  // depth first. Shared between views of the same structure.
  std::shared_ptr<const std::vector<std::string>> docOrder;
};

using DerivedViewPtr = std::shared_ptr<const DerivedView>;

// Builds DerivedViews of the successive Projects of one model, with the word
// counts cached per doc (WordCounter). Core thread only.
class DerivedViewBuilder {
 public:
  // The view of `project`. When the previous view's Project and this one are
  // in one lineage and only texts changed, only those docs are counted again;
  // otherwise the tree is walked (unchanged docs still cost no counting).
  DerivedViewPtr update(const model::ProjectPtr& project);

  // Seeds the word-count cache from its persisted form ("tavlo.wordcounts.*")
  // for the docs of `project`; anything unreadable is ignored.
  void seedCache(std::string_view json, const model::Project& project);
  // The persisted form of the word-count cache for the docs of the last view.
  std::string cacheJson() const;

 private:
  DerivedViewPtr rebuild(const model::Project& project);
  model::WordCounter counter_;
  model::ProjectPtr lastProject_;
  DerivedViewPtr last_;
};

}  // namespace velisk::store
