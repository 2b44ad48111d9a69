// One paragraph ("w:p") of a word-processing document read into a record: its
// heading level, its text in scene markup (italic, bold, breaks, references),
// and what the structure passes need to know about it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "docx_numbering.h"
#include "docx_styles.h"
#include "import/xml.h"
#include "model/markup.h"

namespace velisk::import::docx {

enum class SceneBreak { kNone, kColumn, kPage, kBorder };

struct ParagraphRecord {
  std::optional<int> heading;  // 1..6
  std::u16string text;         // scene text markup
  bool bold = false;           // looks like a bold heading line
  bool pageBreakBefore = false;
  // A drop-cap frame (its letters begin the next paragraph), or a paragraph
  // whose mark is a tracked deletion (accepted, it joins the next paragraph).
  bool joinsNext = false;
  // The styled runs the text was written from, kept only while the paragraph
  // may still be joined to the next one.
  std::vector<model::ImportedRun> runs;
  SceneBreak sceneBreak = SceneBreak::kNone;
  std::vector<std::string> footnoteIds;
  std::vector<std::string> endnoteIds;
  std::vector<std::string> commentIds;
};

// Endnotes are written as footnotes numbered after every footnote: the n-th
// endnote referenced (by first reference) gets the number base + n.
class EndnoteNumbers {
 public:
  explicit EndnoteNumbers(long long base = 0) : base_(base) {}
  // The number of the endnote of that id, given at its first reference.
  long long numberOf(const std::string& id);
  // The endnote ids, in order of first reference.
  const std::vector<std::string>& order() const { return order_; }

 private:
  long long base_;
  std::map<std::string, long long> numbers_;
  std::vector<std::string> order_;
};

// The heading level of a paragraph from its "w:pPr": the direct outline level,
// else the first outline level of its style chain, else a heading style name
// with its digit; nothing for body text.
std::optional<int> headingLevelOf(XmlNode pPr, const StyleTable& styles);
// The paragraph looks like a bold heading line (never for a heading).
bool isBoldLine(XmlNode paragraph, bool heading);

// Reads one paragraph. Deleted and moved-away text, and the fallback branch of
// alternate content, are left out; a nested paragraph (a text box's) comes on a
// line of its own. Iterative: any depth of nesting is walked without recursion.
// With `numbering`, a list paragraph that is no heading begins with its number.
ParagraphRecord readParagraph(XmlNode paragraph, const StyleTable& styles, EndnoteNumbers& endnotes,
                              Numbering* numbering = nullptr);

// Scene text markup of styled runs, written a few dozen runs at a time, cut
// after white space, so that a paragraph of many thousand runs costs linear
// time (each run the markup cannot express costs one more pass over the text
// it is written with).
std::u16string markupOf(const std::vector<model::ImportedRun>& runs);

// Elements no walk enters: tracked deletions, moved-away text, and the fallback
// of an alternate-content block (it repeats the preferred branch).
bool isSkippedInWalks(std::string_view name);

}  // namespace velisk::import::docx
