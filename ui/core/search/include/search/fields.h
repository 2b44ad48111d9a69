// The four searchable fields of a doc (title, text with the notes to self
// blanked, the notes alone, synopsis), each normalised once per version of
// the doc: the cache keeps them while the node object stays the same.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/markup.h"
#include "model/project.h"
#include "search/normalise.h"

namespace velisk::search {

enum class Where { kText, kSynopsis, kNote, kTitle };
std::string_view whereName(Where where);

struct Field {
  std::u16string source;  // the field as it stands, notes blanked or kept
  Normalised normalised;
};

struct DocFields {
  Field title;
  Field text;  // the doc's text, every note to self replaced by blanks of its length
  Field note;  // the notes alone: everything else blanked, the "%%" marks too
  Field synopsis;
  std::vector<model::Utf16Range> notes;  // each "%%…%%", marks included
  const Field& field(Where where) const;
};

// Every note to self of `text`: "%%", the shortest text, "%%" (line feeds
// allowed), in order. An unpaired "%%" is no note.
std::vector<model::Utf16Range> noteSpans(std::u16string_view text);

DocFields docFields(const model::Node& doc);

// The fields of the docs of successive views, computed again only for the
// docs whose node changed.
class FieldCache {
 public:
  const DocFields& fields(const model::NodePtr& doc);
  // Forgets the docs `project` no longer holds.
  void prune(const model::Project& project);
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    model::NodePtr node;
    std::shared_ptr<const DocFields> fields;
  };
  std::unordered_map<std::string, Entry> entries_;
};

// The docs under `root`, depth first in tree order.
std::vector<model::NodePtr> docsUnder(const model::Project& project, const std::string& root);

}  // namespace velisk::search
