// Passage labels stored in the "etiquettes" map, with ICU for name folding and
// French collation.
#include "model/passage_labels.h"

#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>

#include "model/markup.h"

namespace velisk::model {
namespace {

constexpr char kLabels[] = "etiquettes";

// Gives the half-open range as shown in error messages: 5 and 5 become "plage [5, 5)".
std::string rangeText(std::uint32_t start, std::uint32_t end) {
  return "plage [" + std::to_string(start) + ", " + std::to_string(end) + ")";
}

std::string trim(const std::string& s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
  u.trim();
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Writes the 64 random bits as 16 hex digits, highest first and with leading zeros, so keys have
// one length: 0xabd gives "ep-0000000000000abd". The bits come from the model's own source, which
// lets a test make them predictable.
std::string newKey(ProjectModel& model) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::uint64_t bits = model.random64();
  std::string key = "ep-";
  for (int i = 15; i >= 0; --i) key.push_back(kDigits[(bits >> (4 * i)) & 0xF]);
  return key;
}

// A missing field, a value that is not bytes and bytes that do not decode all give std::nullopt,
// which resolve reports as an erased passage.
std::optional<crdt::Cursor> decodeCursor(const crdt::ValueMap& entry, const char* field) {
  auto it = entry.find(field);
  if (it == entry.end() || !it->second.isBytes()) return std::nullopt;
  auto cursor = crdt::Cursor::decode(it->second.asBytes());
  if (!cursor) return std::nullopt;
  return *cursor;
}

std::string stringField(const crdt::ValueMap& entry, const char* field) {
  auto it = entry.find(field);
  return it != entry.end() && it->second.isString() ? it->second.asString() : std::string();
}

// Resolves one stored entry against the doc's current text.
Passage resolve(const ProjectModel& model, const std::string& key, const crdt::ValueMap& entry,
                bool docListed) {
  Passage p{key,
            stringField(entry, "etiquette"),
            stringField(entry, "node"),
            "efface",
            utf8ToUtf16(stringField(entry, "citation")),
            {},
            {},
            {}};
  auto from = decodeCursor(entry, "de");
  auto to = decodeCursor(entry, "a");
  // The passage starts out as "efface" with no range or text, so each early return reports it as
  // erased while keeping its label, node and citation.
  if (!docListed || !from || !to) return p;
  auto first = model.doc().cursorPosition(*from);
  auto last = model.doc().cursorPosition(*to);
  if (!first || !last) return p;
  std::u16string text = model.text(p.node);
  std::uint32_t start = first->position;
  std::uint32_t end = last->position;
  // The end cursor sits on the last character, so the exclusive end lies one character further, or
  // two units for a surrogate pair. If that character was deleted, the cursor's position is
  // already the end. For "sea" at [4, 7) the cursor is at 6 and end becomes 7; once the "a" is
  // gone, end stays 6.
  if (last->characterExists && end < text.size()) {
    bool pair = end + 1 < text.size() && U16_IS_LEAD(text[end]) && U16_IS_TRAIL(text[end + 1]);
    end += pair ? 2 : 1;
  }
  // Everything between the cursors was deleted, or the range does not fit the text.
  if (end <= start || end > text.size()) return p;
  p.start = start;
  p.end = end;
  p.texte = text.substr(start, end - start);
  // Compares with the text quoted when the label was set, so restoring the original wording brings
  // back "en-place".
  p.etat = *p.texte == p.citation ? "en-place" : "modifie";
  return p;
}

}  // namespace

std::string normalizeLabelName(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
  text.trim();
  // Decomposition splits a letter from its accents, so the loop can drop the marks: "Été" becomes
  // "ete". If ICU fails, the name is folded without it and precomposed accents stay.
  icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(text, status) : text;
  icu::UnicodeString folded;
  for (int32_t i = 0; i < decomposed.length();) {
    UChar32 c = decomposed.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK && u_charType(c) != U_ENCLOSING_MARK &&
        u_charType(c) != U_COMBINING_SPACING_MARK) {
      folded.append(c);
    }
    // Advances by a whole code point, so a surrogate pair is not cut in two.
    i += U16_LENGTH(c);
  }
  folded.toLower();
  std::string out;
  folded.toUTF8String(out);
  return out;
}

Result<std::string> labelPassage(ProjectModel& model, const std::string& docId, std::uint32_t start,
                                 std::uint32_t end, const std::string& name) {
  // The stored label keeps its case and accents; folding is applied only when labels are compared.
  std::string label = trim(name);
  if (label.empty()) return Status::invalidArgument("étiquette vide");
  std::u16string text = model.text(docId);
  if (!(start < end && end <= text.size())) {
    return Status::invalidArgument(rangeText(start, end) + " hors du texte");
  }
  // The end cursor is tied to the last character and not to the position after it, so text typed
  // right behind the passage stays outside. For a surrogate pair it moves back to the lead unit;
  // for [0, 2) over one such pair it goes from 1 to 0.
  std::uint32_t lastCodePoint = end - 1;
  if (lastCodePoint > start && U16_IS_TRAIL(text[lastCodePoint]) &&
      U16_IS_LEAD(text[lastCodePoint - 1])) {
    --lastCodePoint;
  }
  crdt::TextRef ref = model.doc().text(docId);
  auto from = ref.cursorAt(start);
  auto to = ref.cursorAt(lastCodePoint);
  if (!from || !to) return Status::invalidArgument(rangeText(start, end) + " sans curseur");
  crdt::ValueMap entry{
      {"etiquette", label},
      {"node", docId},
      {"de", from->encode()},
      {"a", to->encode()},
      {"citation", utf16ToUtf8(std::u16string_view(text).substr(start, end - start))},
  };
  std::string key = newKey(model);
  VELISK_RETURN_IF_ERROR(model.doc().map(kLabels).set(key, crdt::Value(std::move(entry))));
  // The "cp" prefix keeps labelling out of the undo history, which ProjectModel sets up to skip
  // such origins.
  model.doc().commit("cp:etiquette");
  return key;
}

std::vector<std::string> labelNames(ProjectModel& model) {
  std::map<std::string, std::string> byNormalised;  // entries come in key order
  for (const auto& [key, value] : model.doc().map(kLabels).entries()) {
    if (!value.isMap()) continue;
    std::string name = stringField(value.asMap(), "etiquette");
    // emplace keeps the first spelling met, so of "Été" and "ete" the one with the lower entry key
    // is shown.
    if (!name.empty()) byNormalised.emplace(normalizeLabelName(name), name);
  }
  std::vector<std::string> names;
  for (auto& [normalised, name] : byNormalised) names.push_back(std::move(name));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("fr"), status));
  // Without a French collator the names stay in the order of their folded forms, as the map
  // delivered them.
  if (U_SUCCESS(status)) {
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
      UErrorCode cmp = U_ZERO_ERROR;
      return collator->compareUTF8(a, b, cmp) == UCOL_LESS;
    });
  }
  return names;
}

std::vector<Passage> passagesOfLabel(ProjectModel& model, const std::string& name,
                                     const std::vector<std::string>& sceneOrder) {
  std::string wanted = normalizeLabelName(name);
  std::vector<Passage> passages;
  for (const auto& [key, value] : model.doc().map(kLabels).entries()) {
    if (!value.isMap()) continue;
    const crdt::ValueMap& entry = value.asMap();
    if (normalizeLabelName(stringField(entry, "etiquette")) != wanted) continue;
    std::string node = stringField(entry, "node");
    bool listed = std::find(sceneOrder.begin(), sceneOrder.end(), node) != sceneOrder.end();
    passages.push_back(resolve(model, key, entry, listed));
  }
  auto rank = [&](const Passage& p) {
    // A doc that is not in sceneOrder gets the rank sceneOrder.size(), which puts its passages
    // last.
    auto it = std::find(sceneOrder.begin(), sceneOrder.end(), p.node);
    return static_cast<std::size_t>(it - sceneOrder.begin());
  };
  std::stable_sort(passages.begin(), passages.end(), [&](const Passage& a, const Passage& b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    // A passage without a position counts as 0 and so comes early in its scene; the id settles
    // ties and keeps the order stable between calls.
    if (a.start.value_or(0) != b.start.value_or(0))
      return a.start.value_or(0) < b.start.value_or(0);
    return a.id < b.id;
  });
  return passages;
}

}  // namespace velisk::model
