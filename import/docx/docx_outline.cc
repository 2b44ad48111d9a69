// Writing import Markdown from a document's paragraph records.
#include "docx_outline.h"

#include <algorithm>
#include <optional>
#include <set>

#include "docx_text.h"
#include "import/plain.h"
#include "model/markup.h"

namespace velisk::import::docx {
namespace {

// Writes a document's paragraph records as Markdown blocks. The OutlineWriter constructor settles
// where headings come from; write() then appends the body, drops page breaks left at the end, puts
// a front matter heading on top if needed, and adds notes and comments. These steps share lines_,
// where emit() stores each block followed by an empty line, and last_, which keeps breaks from
// doubling. levelOf() is the one place that decides whether a paragraph is a heading, so the body,
// scene breaks and front matter agree.
constexpr int kMinBoldHeadings = 3;
constexpr std::u16string_view kPageBreakLine = u"\f";
constexpr std::u16string_view kSceneBreakLine = u"* * *";

std::u16string trim(std::u16string_view text) { return std::u16string(trimBlank(text)); }

// A heading's text on one line: a title broken over lines (a line break, a
// text box) is still one title.
std::u16string headingText(std::u16string_view text) {
  std::u16string line = trim(text);
  for (char16_t& c : line) {
    if (c == u'\n') c = u' ';
  }
  return line;
}

// The kind of the last block emitted, kept so that writeBody() can tell when a break would
// directly follow another of its kind.
enum class Written { kNothing, kPageBreak, kSceneBreak, kHeading, kText };

// Continuation lines of a definition start with a space, so that a note of
// several paragraphs stays one note.
std::u16string definitionText(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    out += c;
    // "a\nb" becomes "a\n b"; without the space the second line would no longer belong to the
    // definition.
    if (c == u'\n') out += u' ';
  }
  return out;
}

class OutlineWriter {
 public:
  // Records and options are held by reference, so both must outlive the writer.
  OutlineWriter(const DocumentRecords& records, int boldHeadings, const DocxOptions& options)
      : records_(records), paragraphs_(records.paragraphs), options_(options) {
    chooseStructure(boldHeadings);
  }

  // Meant to run once per writer, since the steps append to lines_. Trailing page breaks have to
  // go before the notes are added, as they are looked for only at the very end.
  DocxOutline write() {
    writeBody();
    dropTrailingPageBreaks();
    addFrontMatter();
    addNotes();
    addComments();
    std::u16string md;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (i > 0) md += u'\n';
      md += lines_[i];
    }
    result_.md = model::utf16ToUtf8(trim(md));
    result_.pageBreakPieces = pieces_;
    return result_;
  }

 private:
  // Picks one source of headings, in this order: heading styles, bold lines, detected chapter
  // lines, and failing these, page breaks. With boldAsHeadings off only heading styles count, and
  // a document without them stays in one piece.
  void chooseStructure(int boldHeadings) {
    const bool styleHeadings = std::any_of(paragraphs_.begin(), paragraphs_.end(),
                                           [](const ParagraphRecord& p) { return p.heading; });
    boldUsed_ = options_.boldAsHeadings && boldHeadings > 0;
    // Detection runs even when boldAsHeadings is off, so the result can report chapter lines that
    // were found but not used.
    if (!styleHeadings && boldHeadings == 0) {
      std::vector<PlainUnit> units;
      units.reserve(paragraphs_.size());
      for (const ParagraphRecord& p : paragraphs_) {
        // One unit per paragraph, empty ones included, because levelOf() looks up plain_.levels by
        // paragraph index.
        units.push_back({model::utf16ToUtf8(model::summaryText(p.text)), p.pageBreakBefore});
      }
      plain_ = plainHeadings(units);
      result_.plainHeadings = plain_.parts + plain_.chapters;
    }
    plainUsed_ =
        options_.boldAsHeadings && !styleHeadings && !boldUsed_ && result_.plainHeadings > 0;
    result_.plainHeadingsUsed = plainUsed_ ? result_.plainHeadings : 0;
    pageBreakMode_ = options_.boldAsHeadings && !styleHeadings && !boldUsed_ && !plainUsed_;
    empty_.reserve(paragraphs_.size());
    for (const ParagraphRecord& p : paragraphs_) empty_.push_back(trim(p.text).empty());
  }

  std::optional<int> levelOf(std::size_t i) const {
    const ParagraphRecord& p = paragraphs_[i];
    if (p.heading) return p.heading;
    if (boldUsed_ && p.bold) return 1;
    if (plainUsed_ && plain_.levels[i] > 0) return plain_.levels[i];
    return std::nullopt;
  }

  // The empty line after each block is relied on by dropTrailingPageBreaks(), which removes
  // entries in pairs.
  void emit(std::u16string line, Written kind) {
    lines_.push_back(std::move(line));
    lines_.emplace_back();
    last_ = kind;
  }

  void writeBody() {
    // The nearest non-empty paragraph before each one, and after it.
    const std::size_t n = paragraphs_.size();
    std::vector<std::optional<std::size_t>> before(n), after(n);
    std::optional<std::size_t> seen;
    for (std::size_t i = 0; i < n; ++i) {
      before[i] = seen;
      if (!empty_[i]) seen = i;
    }
    seen.reset();
    // The decrement sits in the condition so that the unsigned index reaches 0 and stops without
    // wrapping.
    for (std::size_t i = n; i-- > 0;) {
      after[i] = seen;
      if (!empty_[i]) seen = i;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const ParagraphRecord& p = paragraphs_[i];
      // No break is written before the first block or right after another break, so neither makes
      // an empty piece. An empty paragraph can still carry a break.
      if (pageBreakMode_ && p.pageBreakBefore && !lines_.empty() && last_ != Written::kPageBreak) {
        emit(std::u16string(kPageBreakLine), Written::kPageBreak);
        ++pieces_;
      }
      if (const std::optional<int> level = levelOf(i)) {
        const std::u16string text = headingText(p.text);
        // A heading paragraph without text writes nothing, and being a heading it cannot become a
        // scene break either.
        if (!text.empty()) {
          emit(std::u16string(static_cast<std::size_t>(*level), u'#') + u" " +
                   model::summaryText(text),
               Written::kHeading);
        }
      } else if (!empty_[i]) {
        emit(p.text, Written::kText);
      } else if (isSceneBreakAt(i, before[i], after[i])) {
        emit(std::u16string(kSceneBreakLine), Written::kSceneBreak);
      }
    }
  }

  bool isSceneBreakAt(std::size_t i, std::optional<std::size_t> before,
                      std::optional<std::size_t> after) const {
    const SceneBreak kind = paragraphs_[i].sceneBreak;
    // In page break mode a page-type break is already written as a page break line, and a scene
    // break would mark it twice.
    if (kind == SceneBreak::kNone || (pageBreakMode_ && kind == SceneBreak::kPage)) return false;
    // A scene break needs text on both sides: none at the start or end of the document, and none
    // beside a heading, which separates by itself. The last_ test turns a run of several marked
    // empty paragraphs into a single "* * *".
    return before && after && !levelOf(*before) && !levelOf(*after) &&
           last_ != Written::kSceneBreak;
  }

  void dropTrailingPageBreaks() {
    while (lines_.size() >= 2 && lines_[lines_.size() - 2] == kPageBreakLine) {
      // Takes the break and its empty line together, and takes back the piece counted for it,
      // since nothing follows.
      lines_.resize(lines_.size() - 2);
      --pieces_;
    }
  }

  void addFrontMatter() {
    std::optional<std::size_t> first;
    // One above Markdown's deepest heading level, so any level from 1 to 6 replaces it.
    int smallest = 7;
    for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
      const std::optional<int> level = levelOf(i);
      if (!level || empty_[i]) continue;
      if (!first) first = i;
      smallest = std::min(smallest, *level);
    }
    if (!first || *first == 0) return;
    // Only empty paragraphs before the first heading means there is no text to put under a title.
    if (std::none_of(empty_.begin(), empty_.begin() + static_cast<long>(*first),
                     [](bool empty) { return !empty; })) {
      return;
    }
    // Uses the topmost level found in the document, so the front matter stands beside the main
    // headings and not under or over them: with levels 2 and 3 it gets "##".
    const std::u16string heading = std::u16string(static_cast<std::size_t>(smallest), u'#') + u" " +
                                   model::utf8ToUtf16(options_.frontMatterTitle);
    lines_.insert(lines_.begin(), {heading, std::u16string()});
  }

  void addNotes() {
    std::set<std::string> done;
    for (const ParagraphRecord& p : paragraphs_) {
      for (const std::string& id : p.footnoteIds) {
        // A note referenced several times is defined once, at its first reference.
        if (!done.insert(id).second) continue;
        auto found = records_.footnotes.find(id);
        // An id without a record still gets a definition, with empty text, so that its marker does
        // not point nowhere.
        const std::u16string text = found == records_.footnotes.end() ? u"" : found->second;
        emit(u"[^" + model::utf8ToUtf16(id) + u"]: " + definitionText(text), Written::kText);
      }
    }
    for (std::size_t k = 0; k < records_.endnoteOrder.size(); ++k) {
      auto found = records_.endnotes.find(records_.endnoteOrder[k]);
      const std::u16string text = found == records_.endnotes.end() ? u"" : found->second;
      // Endnotes are numbered by position, not by id: with a base of 10 the first is [^11]. A
      // repeated entry in endnoteOrder would be written again under another number.
      const long long number = records_.endnoteBase + static_cast<long long>(k) + 1;
      emit(u"[^" + model::utf8ToUtf16(std::to_string(number)) + u"]: " + definitionText(text),
           Written::kText);
    }
  }

  void addComments() {
    std::vector<std::string> ids;
    std::set<std::string> done;
    for (const ParagraphRecord& p : paragraphs_) {
      for (const std::string& id : p.commentIds) {
        if (done.insert(id).second) ids.push_back(id);
      }
    }
    if (ids.empty()) return;
    // Pushed without emit(), so no empty line comes between the heading and the first definition.
    lines_.push_back(u"# Commentaires");
    for (const std::string& id : ids) {
      // The "c" keeps comment 3 apart from note 3: [^c3] against [^3].
      std::u16string line = u"[^c" + model::utf8ToUtf16(id) + u"]: ";
      if (auto found = records_.comments.find(id); found != records_.comments.end()) {
        if (!found->second.author.empty()) {
          line += u"[" + model::utf8ToUtf16(found->second.author) + u"] ";
        }
        line += definitionText(found->second.text);
      }
      emit(std::move(line), Written::kText);
    }
  }

  const DocumentRecords& records_;
  const std::vector<ParagraphRecord>& paragraphs_;
  const DocxOptions& options_;
  std::vector<bool> empty_;
  bool boldUsed_ = false;
  bool plainUsed_ = false;
  bool pageBreakMode_ = false;
  PlainHeadings plain_;
  DocxOutline result_;
  std::vector<std::u16string> lines_;
  Written last_ = Written::kNothing;
  // Starts at 1 because a document without page breaks is one piece; each break kept adds one.
  int pieces_ = 1;
};

}  // namespace

int boldHeadingCount(const std::vector<ParagraphRecord>& paragraphs) {
  if (std::any_of(paragraphs.begin(), paragraphs.end(),
                  [](const ParagraphRecord& p) { return p.heading; })) {
    return 0;
  }
  const auto bold = std::count_if(paragraphs.begin(), paragraphs.end(),
                                  [](const ParagraphRecord& p) { return p.bold; });
  // Two bold lines give 0 and are left as emphasis; three give 3, and a count above 0 is what lets
  // the writer use bold lines as headings.
  return bold >= kMinBoldHeadings ? static_cast<int>(bold) : 0;
}

DocxOutline writeOutline(const DocumentRecords& records, int boldHeadings,
                         const DocxOptions& options) {
  return OutlineWriter(records, boldHeadings, options).write();
}

}  // namespace velisk::import::docx
