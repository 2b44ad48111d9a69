// Reading a Word document once: the parts parsed, the paragraphs, notes and
// comments read, the counts taken. The outline is written from these records.
#include <algorithm>
#include <map>
#include <set>

#include "docx_numbering.h"
#include "docx_outline.h"
#include "docx_paragraph.h"
#include "docx_styles.h"
#include "docx_text.h"
#include "docx_walk.h"
#include "import/docx.h"
#include "model/markup.h"

namespace velisk::import {

using docx::ParagraphRecord;
using docx::Visit;

// Turns the XML parts of one Word file into records in a single pass, so that outlines can be
// written later without parsing again. DocxDocument::read parses the parts, counts features, reads
// notes and comments, then reads the paragraphs, joining and renumbering them where needed. The
// order matters: endnote numbering needs the highest footnote number, which is known after both
// the count and the footnotes. The results rest in this state, which the accessors read and do not
// change. The title keeps its own error, so damaged properties do not fail the document.
struct DocxDocument::State {
  docx::DocumentRecords records;
  DocxImportCounts counts;
  int boldHeadings = 0;
  Result<std::optional<std::string>> title = std::optional<std::string>();
};

namespace {

// An absent part is a success holding nothing, while a part that does not parse is an error.
// Callers rely on the difference: read gives up on broken notes or comments but carries on without
// broken styles or numbering.
Result<std::optional<XmlTree>> parseOptional(const std::optional<std::string>& part) {
  if (!part) return std::optional<XmlTree>();
  Result<XmlTree> tree = XmlTree::parse(*part);
  if (!tree.isOk()) return tree.status();
  return std::optional<XmlTree>(std::move(tree).value());
}

// The counts of one walk over the document part; the largest footnote number
// referenced goes to `maxFootnote`.
DocxImportCounts countDocument(XmlNode root, const docx::StyleTable& styles,
                               long long& maxFootnote) {
  DocxImportCounts counts;
  std::set<std::string> moveNames;
  int moveTos = 0;
  docx::walkElements(root, [&](XmlNode element) {
    const std::string_view name = element.name();
    // Run properties can hold w:ins and w:del marks for the paragraph mark itself, which would
    // inflate the revision counts. A Fallback repeats the content of its Choice, and moveFrom is
    // the old place of text counted again at its new place.
    if (name == "w:rPr" || name == "mc:Fallback" || name == "w:moveFrom") return Visit::kSkip;
    if (name == "w:del") {
      ++counts.revisionsDeleted;
      return Visit::kSkip;
    }
    if (name == "w:ins") ++counts.revisionsInserted;
    if (name == "w:moveTo") ++moveTos;
    if (name == "w:moveToRangeStart") {
      if (auto moveName = element.attribute("w:name")) moveNames.emplace(*moveName);
    }
    if (name == "w:tbl") ++counts.tables;
    if (name == "w:drawing" || name == "w:pict") {
      ++counts.images;
      // The walk does not go inside, so paragraphs or tables in a text box within the drawing add
      // nothing to the counts.
      return Visit::kSkip;
    }
    if (name == "w:footnoteReference") {
      ++counts.footnotesCarried;
      // An id that is not a number still counts as a footnote but leaves the maximum as it was.
      if (auto n = docx::parseNumber(element.attribute("w:id").value_or(""))) {
        maxFootnote = std::max(maxFootnote, *n);
      }
      return Visit::kSkip;
    }
    if (name == "w:endnoteReference") {
      ++counts.endnotesCarried;
      return Visit::kSkip;
    }
    if (name == "w:commentReference") {
      ++counts.commentsCarried;
      return Visit::kSkip;
    }
    if (name == "w:p") {
      const bool heading = docx::headingLevelOf(findChild(element, "w:pPr"), styles).has_value();
      if (heading) {
        ++counts.headingsFound;
      } else if (docx::isBoldLine(element, false)) {
        ++counts.boldLooksLikeHeading;
      }
    }
    // Paragraphs are entered too, because the references, images and revisions to count lie inside
    // them.
    return Visit::kEnter;
  });
  // Word may split one move into several w:moveTo elements, so distinct names are counted when
  // there are any: three pieces under one name give 1. Without names, three pieces give 3.
  counts.revisionsMoved = moveNames.empty() ? moveTos : static_cast<int>(moveNames.size());
  return counts;
}

// `first` (a drop cap, or a paragraph whose mark was deleted) joins `second`,
// which keeps its own paragraph properties.
void joinParagraphs(ParagraphRecord& first, ParagraphRecord& second) {
  auto prepend = [](std::vector<std::string>& to, std::vector<std::string>& from) {
    to.insert(to.begin(), from.begin(), from.end());
  };
  prepend(second.footnoteIds, first.footnoteIds);
  prepend(second.endnoteIds, first.endnoteIds);
  prepend(second.commentIds, first.commentIds);
  second.runs.insert(second.runs.begin(), first.runs.begin(), first.runs.end());
  second.text = docx::markupOf(second.runs);
  second.pageBreakBefore = second.pageBreakBefore || first.pageBreakBefore;
  // A paragraph that looked like a scene break when read alone is ordinary text once the join
  // gives it visible characters.
  if (!docx::trimBlank(second.text).empty()) second.sceneBreak = docx::SceneBreak::kNone;
}

std::vector<ParagraphRecord> readParagraphs(XmlNode root, const docx::StyleTable& styles,
                                            docx::EndnoteNumbers& endnotes,
                                            docx::Numbering& numbering) {
  std::vector<ParagraphRecord> paragraphs;
  docx::walkElements(root, [&](XmlNode element) {
    const std::string_view name = element.name();
    if (docx::isSkippedInWalks(name) || name == "w:rPr" || name == "w:pPr") return Visit::kSkip;
    if (name != "w:p") return Visit::kEnter;
    ParagraphRecord paragraph = docx::readParagraph(element, styles, endnotes, &numbering);
    // Joins can chain: if A joins B and B joins C, B takes in A's runs, keeps its own joinsNext
    // and is merged into C in turn. A last paragraph with nothing after it stays as its own
    // record.
    if (!paragraphs.empty() && paragraphs.back().joinsNext) {
      joinParagraphs(paragraphs.back(), paragraph);
      paragraphs.pop_back();
    }
    // Runs are needed later only for a join. Swapping with an empty vector frees their memory at
    // once, which clear() need not do.
    if (!paragraph.joinsNext) std::vector<model::ImportedRun>().swap(paragraph.runs);
    paragraphs.push_back(std::move(paragraph));
    return Visit::kSkip;
  });
  return paragraphs;
}

// The text of a note or comment: its paragraphs' texts joined with line feeds.
std::u16string noteText(XmlNode note, const docx::StyleTable& styles) {
  // A throwaway numbering, so endnote references inside notes or comments do not disturb the order
  // taken from the body.
  docx::EndnoteNumbers unused;
  std::u16string text;
  bool first = true;
  for (XmlNode paragraph : childElements(note, "w:p")) {
    // A flag rather than a test for empty text, so an empty first paragraph still yields its line
    // feed.
    if (!first) text += u'\n';
    first = false;
    text += docx::readParagraph(paragraph, styles, unused).text;
  }
  return text;
}

// Footnotes or endnotes by id, separators and the reserved ids left out.
std::map<std::string, std::u16string> readNotes(const std::optional<XmlTree>& part,
                                                std::string_view element,
                                                const docx::StyleTable& styles,
                                                long long& maxNumber) {
  std::map<std::string, std::u16string> notes;
  if (!part) return notes;
  docx::walkElements(part->root(), [&](XmlNode node) {
    if (docx::isSkippedInWalks(node.name())) return Visit::kSkip;
    if (node.name() != element) return Visit::kEnter;
    const std::optional<std::string_view> id = node.attribute("w:id");
    const std::string_view type = node.attribute("w:type").value_or("");
    if (id && *id != "-1" && *id != "0" && type != "separator" && type != "continuationSeparator") {
      std::u16string text = noteText(node, styles);
      // Drops leading blanks, such as the space Word puts after the note mark. For an all-blank
      // text the search gives npos, which min cuts to the size, so the text becomes empty.
      text.erase(0, std::min(text.find_first_not_of(u" \t\n\r\u00A0"), text.size()));
      // With a repeated id the first note stays. An id that is not a number is stored as well, but
      // does not raise maxNumber.
      notes.emplace(std::string(*id), std::move(text));
      if (auto n = docx::parseNumber(*id)) maxNumber = std::max(maxNumber, *n);
    }
    return Visit::kSkip;
  });
  return notes;
}

std::map<std::string, docx::Comment> readComments(const std::optional<XmlTree>& part,
                                                  const docx::StyleTable& styles) {
  std::map<std::string, docx::Comment> comments;
  if (!part) return comments;
  docx::walkElements(part->root(), [&](XmlNode node) {
    if (docx::isSkippedInWalks(node.name())) return Visit::kSkip;
    if (node.name() != "w:comment") return Visit::kEnter;
    // Unlike notes, comments may have the id 0, so no id is reserved here; a comment without an id
    // is left out because nothing could refer to it.
    if (auto id = node.attribute("w:id")) {
      comments.emplace(std::string(*id),
                       docx::Comment{std::string(node.attribute("w:author").value_or("")),
                                     noteText(node, styles)});
    }
    return Visit::kSkip;
  });
  return comments;
}

// Gives nothing when the part is absent, has no dc:title or has a blank one; an error means the
// part did not parse.
Result<std::optional<std::string>> readTitle(const std::optional<std::string>& core) {
  Result<std::optional<XmlTree>> tree = parseOptional(core);
  if (!tree.isOk()) return tree.status();
  if (!tree->has_value()) return std::optional<std::string>();
  std::optional<std::string> title;
  const XmlNode root = (*tree)->root();
  auto take = [&](XmlNode element) {
    std::string text = textOf(element);
    const auto start = text.find_first_not_of(" \t\r\n");
    const auto end = text.find_last_not_of(" \t\r\n");
    if (start != std::string::npos) title = text.substr(start, end - start + 1);
  };
  if (root.name() == "dc:title") {
    take(root);
  } else {
    bool found = false;
    docx::walkElements(root, [&](XmlNode element) {
      if (found) return Visit::kSkip;
      if (element.name() != "dc:title") return Visit::kEnter;
      // Set even when the title is blank, so a later dc:title is not used in its place.
      found = true;
      take(element);
      return Visit::kSkip;
    });
  }
  return title;
}

// A lone top heading that opens the document over two or more deeper levels is
// the book's title: it becomes body text and the other levels close up.
void normaliseHeadings(std::vector<ParagraphRecord>& paragraphs) {
  std::vector<ParagraphRecord*> headings;
  for (ParagraphRecord& paragraph : paragraphs) {
    if (paragraph.heading) headings.push_back(&paragraph);
  }
  if (headings.empty()) return;
  std::set<int> levels;
  for (const ParagraphRecord* heading : headings) levels.insert(*heading->heading);
  const int top = *levels.begin();
  const auto atTop = std::count_if(headings.begin(), headings.end(),
                                   [&](const ParagraphRecord* h) { return *h->heading == top; });
  // With fewer than three levels, such as 1 and 2, the top heading may be an ordinary part or
  // chapter, so nothing changes.
  if (atTop != 1 || *headings.front()->heading != top || levels.size() < 3) return;
  headings.front()->heading.reset();
  // Must come before the renumbering, which uses positions in this sorted set: levels 1, 3 and 4
  // leave 3 and 4, which become 1 and 2.
  levels.erase(top);
  for (ParagraphRecord* heading : headings) {
    // The former title is still in the list but no longer has a level to look up.
    if (!heading->heading) continue;
    heading->heading =
        static_cast<int>(std::distance(levels.begin(), levels.find(*heading->heading))) + 1;
  }
}

}  // namespace

// These members are defined here because the unique_ptr needs the complete State to destroy it. A
// moved-from document has no state, so its accessors must not be called.
DocxDocument::DocxDocument(std::unique_ptr<State> state) : state_(std::move(state)) {}
DocxDocument::~DocxDocument() = default;
DocxDocument::DocxDocument(DocxDocument&&) noexcept = default;
DocxDocument& DocxDocument::operator=(DocxDocument&&) noexcept = default;

Result<DocxDocument> DocxDocument::read(const DocxParts& parts) {
  if (!parts.document) return Status::invalidArgument(kNotADocx);
  Result<XmlTree> document = XmlTree::parse(*parts.document);
  if (!document.isOk()) return document.status();
  docx::StyleTable styles;
  if (Result<std::optional<XmlTree>> tree = parseOptional(parts.styles); tree.isOk() && *tree) {
    styles = docx::StyleTable((*tree)->root());
  }
  Result<std::optional<XmlTree>> footnotes = parseOptional(parts.footnotes);
  if (!footnotes.isOk()) return footnotes.status();
  Result<std::optional<XmlTree>> endnotes = parseOptional(parts.endnotes);
  if (!endnotes.isOk()) return endnotes.status();
  Result<std::optional<XmlTree>> comments = parseOptional(parts.comments);
  if (!comments.isOk()) return comments.status();

  auto state = std::make_unique<State>();
  docx::DocumentRecords& records = state->records;
  long long maxFootnote = 0;
  state->counts = countDocument(document->root(), styles, maxFootnote);
  // May raise the maximum further: references up to 3 and a stored note 5 give 5.
  records.footnotes = readNotes(*footnotes, "w:footnote", styles, maxFootnote);
  // Endnote ids are a separate series and must not raise the footnote maximum.
  long long unusedMax = 0;
  records.endnotes = readNotes(*endnotes, "w:endnote", styles, unusedMax);
  records.comments = readComments(*comments, styles);
  docx::EndnoteNumbers endnoteNumbers(maxFootnote);
  docx::Numbering numbering;
  if (Result<std::optional<XmlTree>> tree = parseOptional(parts.numbering); tree.isOk() && *tree) {
    numbering = docx::Numbering((*tree)->root());
  }
  records.paragraphs = readParagraphs(document->root(), styles, endnoteNumbers, numbering);
  // Complete only once the body paragraphs have been read, as they register the endnotes they
  // refer to.
  records.endnoteOrder = endnoteNumbers.order();
  records.endnoteBase = maxFootnote;
  // Taken before normaliseHeadings, so it sees the heading levels as they were read.
  state->boldHeadings = docx::boldHeadingCount(records.paragraphs);
  normaliseHeadings(records.paragraphs);
  state->title = readTitle(parts.core);
  return DocxDocument(std::move(state));
}

// Works from the stored records, so it can be called again with other options without reading the
// file anew.
DocxOutline DocxDocument::outline(const DocxOptions& options) const {
  return docx::writeOutline(state_->records, state_->boldHeadings, options);
}

int DocxDocument::boldHeadings() const { return state_->boldHeadings; }

const DocxImportCounts& DocxDocument::counts() const { return state_->counts; }

Result<std::optional<std::string>> DocxDocument::title() const { return state_->title; }

}  // namespace velisk::import
