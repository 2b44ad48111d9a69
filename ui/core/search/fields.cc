// The normalised fields of a doc and their cache.
#include "search/fields.h"

#include <functional>

namespace velisk::search {

std::string_view whereName(Where where) {
  switch (where) {
    case Where::kText:
      return "text";
    case Where::kSynopsis:
      return "synopsis";
    case Where::kNote:
      return "note";
    case Where::kTitle:
      return "title";
  }
  // Reached only with a value outside the enumerators. With no `default` in the switch, a compiler
  // can warn when a new Where is not handled.
  return "text";
}

const Field& DocFields::field(Where where) const {
  switch (where) {
    case Where::kText:
      return text;
    case Where::kSynopsis:
      return synopsis;
    case Where::kNote:
      return note;
    case Where::kTitle:
      return title;
  }
  return text;
}

// Pairs the "%%" marks from left to right, each span taking in both marks: "a%%b%%c" gives [1, 6).
// An opening mark with no closing one makes no span, so the rest stays ordinary text. The spans
// come out in order and never overlap, which blanked() depends on.
std::vector<model::Utf16Range> noteSpans(std::u16string_view text) {
  std::vector<model::Utf16Range> spans;
  std::size_t from = 0;
  while (true) {
    std::size_t open = text.find(u"%%", from);
    if (open == std::u16string_view::npos) break;
    std::size_t close = text.find(u"%%", open + 2);
    if (close == std::u16string_view::npos) break;
    spans.push_back({open, close + 2});
    from = close + 2;
  }
  return spans;
}

namespace {

Field makeField(std::u16string source) {
  Field field;
  // Normalised first, because the next line moves the source away.
  field.normalised = normalise(source);
  field.source = std::move(source);
  return field;
}

// Overwrites with spaces instead of cutting, so each offset still fits the doc's content; line
// breaks stay. "a%%b%%c" becomes "a", five spaces and "c", or with `keepNotes` only the "b" at
// offset 3 survives.
std::u16string blanked(std::u16string_view text, const std::vector<model::Utf16Range>& notes,
                       bool keepNotes) {
  std::u16string out(text);
  std::size_t at = 0;
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (out[i] != u'\n') out[i] = u' ';
    }
  };
  for (const model::Utf16Range& note : notes) {
    if (keepNotes) {
      blank(at, note.start + 2);
      blank(note.end - 2, note.end);
    } else {
      blank(note.start, note.end);
    }
    at = note.end;
  }
  // The text after the last note has no note behind it to trigger its blanking in the loop.
  if (keepNotes) blank(at, out.size());
  return out;
}

}  // namespace

DocFields docFields(const model::Node& doc) {
  DocFields fields;
  fields.notes = noteSpans(doc.content);
  fields.title = makeField(model::utf8ToUtf16(doc.title));
  fields.text =
      makeField(fields.notes.empty() ? doc.content : blanked(doc.content, fields.notes, false));
  fields.note =
      makeField(fields.notes.empty() ? std::u16string() : blanked(doc.content, fields.notes, true));
  if (doc.meta && doc.meta->synopsis)
    fields.synopsis = makeField(model::utf8ToUtf16(*doc.meta->synopsis));
  return fields;
}

const DocFields& FieldCache::fields(const model::NodePtr& doc) {
  Entry& entry = entries_[doc->id];
  // Freshness is judged by the node pointer alone, so a doc altered in place would keep its old
  // fields. The returned reference lasts until this id is refreshed or pruned.
  if (entry.node != doc || !entry.fields) {
    entry.fields = std::make_shared<const DocFields>(docFields(*doc));
    entry.node = doc;
  }
  return *entry.fields;
}

void FieldCache::prune(const model::Project& project) {
  std::erase_if(entries_, [&](const auto& item) { return project.node(item.first) == nullptr; });
}

// Depth first in the order of the children. A root that is itself a doc gives just that doc, and
// an unknown id gives nothing.
std::vector<model::NodePtr> docsUnder(const model::Project& project, const std::string& root) {
  std::vector<model::NodePtr> docs;
  std::function<void(const std::string&)> walk = [&](const std::string& id) {
    model::NodePtr node = project.nodePtr(id);
    if (!node) return;
    if (node->isDoc()) {
      docs.push_back(node);
      return;
    }
    for (const std::string& child : node->children) walk(child);
  };
  walk(root);
  return docs;
}

}  // namespace velisk::search
