// Reading one paragraph: heading level, run formatting and the text walk.
#include "docx_paragraph.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>

#include "docx_text.h"
#include "model/markup.h"

namespace velisk::import::docx {
namespace {

using model::ImportedRun;

// The emphasis one stretch of text carries. The default is plain, which the breaks, the references
// and a nested paragraph's starting frame rely on.
struct Format {
  bool italic = false;
  bool bold = false;
  bool operator==(const Format&) const = default;
};

std::optional<std::string_view> valOf(XmlNode element) { return element.attribute("w:val"); }

// The text is lowered byte by byte, so `lowerWord` must already be lower case ASCII. The lambda
// takes an unsigned char because std::tolower is undefined for negative values, which the bytes of
// multi-byte UTF-8 letters would be where char is signed.
bool containsFolded(std::string_view text, std::string_view lowerWord) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find(lowerWord) != std::string::npos;
}

// Knows ASCII white space only: a no-break space is two other bytes in UTF-8, so it counts as
// text.
bool isUtf8Space(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

template <typename Field>
std::optional<bool> firstSet(const std::vector<const Style*>& chain, Field field) {
  for (const Style* style : chain) {
    // The nearest style that sets the field decides, even when it sets it to false: for unset,
    // false, true down the chain the answer is false, and the third style is not asked.
    if ((style->*field).has_value()) return style->*field;
  }
  return std::nullopt;
}

std::optional<std::string> firstFont(const std::vector<const Style*>& chain) {
  for (const Style* style : chain) {
    if (style->font) return style->font;
  }
  return std::nullopt;
}

// Walks one paragraph depth first with an explicit stack of sibling cursors.
class ParagraphReader {
 public:
  ParagraphReader(XmlNode paragraph, const StyleTable& styles, EndnoteNumbers& endnotes,
                  Numbering* numbering)
      : paragraph_(paragraph), styles_(styles), endnotes_(endnotes), numbering_(numbering) {
    pPr_ = findChild(paragraph, "w:pPr");
    // The chain is copied, but its pointers lead into the style table, so the table must outlive
    // this reader.
    if (auto style = valOf(findChild(pPr_, "w:pStyle"))) paragraphChain_ = styles.chain(*style);
  }

  // Works once per reader, since it moves the record and the runs out at the end. The order
  // matters: the heading is needed by addListNumber(), the walk fills `runs_` and the flags that
  // addListNumber() and sceneBreak() test, and the number must be in `runs_` before the markup is
  // written.
  ParagraphRecord read() {
    record_.heading = headingLevelOf(pPr_, styles_);
    record_.pageBreakBefore = toggleOn(pPr_, "w:pageBreakBefore");
    const std::string_view dropCap =
        findChild(pPr_, "w:framePr").attribute("w:dropCap").value_or("none");
    const XmlNode markRun = findChild(pPr_, "w:rPr");
    record_.joinsNext = dropCap == "drop" || dropCap == "margin" || findChild(markRun, "w:del") ||
                        findChild(markRun, "w:moveFrom");
    walk();
    addListNumber();
    record_.text = markupOf(runs_);
    record_.sceneBreak = sceneBreak();
    // Judged from the XML again, not from `runs_`, so a list number put in front plays no part in
    // it.
    record_.bold = isBoldLine(paragraph_, record_.heading.has_value());
    record_.runs = std::move(runs_);
    return std::move(record_);
  }

 private:
  struct Frame {
    XmlNode next;
    Format format;
    bool nestedParagraph = false;  // a text box's paragraph: ends its line
  };

  void walk() {
    // The outermost frame is not marked as nested, so the end of the paragraph itself adds no line
    // break.
    std::vector<Frame> stack{{paragraph_.firstChild(), Format{}, false}};
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (!frame.next) {
        if (frame.nestedParagraph) endLine();
        stack.pop_back();
        continue;
      }
      const XmlNode node = frame.next;
      // The cursor moves on before the visit, because a push may reallocate the stack and leave
      // `frame` dangling; the children are then walked before this sibling.
      frame.next = node.nextSibling();
      const Format format = frame.format;  // `frame` may move once we push
      if (!node.isElement()) continue;     // texts outside "w:t" are not text
      visit(node, format, stack);
    }
  }

  void visit(XmlNode element, Format format, std::vector<Frame>& stack) {
    const std::string_view name = element.name();
    // Properties hold no text and are looked up by name where they are needed, so the walk stays
    // out of them.
    if (isSkippedInWalks(name) || name == "w:rPr" || name == "w:pPr" ||
        name == "w:commentRangeStart" || name == "w:commentRangeEnd") {
      return;
    }
    if (name == "w:t") {
      for (XmlNode text = element.firstChild(); text; text = text.nextSibling()) {
        if (text.isText()) add(text.value(), format);
      }
    } else if (name == "w:r") {
      // The format is worked out once here and passed down through the frames to whatever the run
      // contains.
      stack.push_back({element.firstChild(), runFormat(element), false});
    } else if (name == "w:br") {
      lineBreak(element);
    } else if (name == "w:cr") {
      // Breaks are added plain even inside a styled run: italic "a", a break and italic "b" become
      // three runs, and the line break lies outside the emphasis.
      add("\n", Format{});
    } else if (name == "w:tab") {
      add("\t", format);
    } else if (name == "w:noBreakHyphen") {
      add("\u2011", format);
    } else if (name == "w:footnoteReference" || name == "w:commentReference" ||
               name == "w:endnoteReference") {
      reference(element);
    } else if (name == "w:p") {
      // Closes the line of the text before the box; the frame's nested mark does the same after
      // the box's last child.
      endLine();
      stack.push_back({element.firstChild(), Format{}, true});
    } else {
      // The picture is noted but its element is still entered, since a text box and its paragraphs
      // can sit inside it.
      if (name == "w:drawing" || name == "w:pict" || name == "w:object") picture_ = true;
      stack.push_back({element.firstChild(), format, false});
    }
  }

  // The list number goes before the text, as Word draws it.
  void addListNumber() {
    if (numbering_ == nullptr || record_.heading) return;
    std::optional<std::string> numId;
    std::optional<int> level;
    // Id and level are settled apart: a paragraph may name its list directly and still take its
    // level from the nearest style that gives one. A level found nowhere counts as 0.
    if (XmlNode numPr = findChild(pPr_, "w:numPr")) {
      if (auto id = valOf(findChild(numPr, "w:numId"))) numId = std::string(*id);
      if (XmlNode ilvl = findChild(numPr, "w:ilvl")) level = outlineOf(ilvl);
    }
    for (const Style* style : paragraphChain_) {
      if (!numId && style->numId) numId = style->numId;
      if (!level && style->numLevel) level = style->numLevel;
    }
    if (!numId) return;
    const std::string label = numbering_->next(*numId, level.value_or(0));
    // Tested after next() has been called, so a list paragraph without text still makes that call
    // and only leaves out the label.
    if (label.empty() || !sawText_) return;
    runs_.insert(runs_.begin(), ImportedRun{model::utf8ToUtf16(label + " "), false, false});
  }

  void lineBreak(XmlNode br) {
    const std::string_view type = br.attribute("w:type").value_or("");
    // A page break ahead of any text becomes the paragraph's page-break flag and adds no line
    // break. Once text has been seen, the same break is a plain line break; a column break is one
    // in either place.
    if (type == "page" && !sawText_) {
      record_.pageBreakBefore = true;
    } else {
      add("\n", Format{});
    }
    // Only the first page or column break is kept. It is recorded even beside text, but
    // sceneBreak() uses it only when the paragraph turns out to hold neither text nor a picture.
    if (!firstBreak_ && (type == "page" || type == "column")) {
      firstBreak_ = type == "page" ? SceneBreak::kPage : SceneBreak::kColumn;
    }
  }

  // The mark goes into the text and the id into the record's list, once per reference, so an id
  // referenced twice is listed twice. The "c" keeps comment 5, "[^c5]", apart from footnote 5,
  // "[^5]". A mark is not white space, so a paragraph holding just a reference counts as having
  // text.
  void reference(XmlNode element) {
    std::optional<std::string_view> idView = element.attribute("w:id");
    if (!idView) return;
    const std::string id(*idView);
    const std::string_view name = element.name();
    if (name == "w:footnoteReference") {
      add("[^" + id + "]", Format{});
      record_.footnoteIds.push_back(id);
    } else if (name == "w:endnoteReference") {
      add("[^" + std::to_string(endnotes_.numberOf(id)) + "]", Format{});
      record_.endnoteIds.push_back(id);
    } else {
      add("[^c" + id + "]", Format{});
      record_.commentIds.push_back(id);
    }
  }

  void endLine() {
    // Adds nothing at the very start or after an existing line break, so a text box opening the
    // paragraph leaves no empty line before it.
    if (!runs_.empty() && !runs_.back().text.empty() && runs_.back().text.back() != u'\n') {
      add("\n", Format{});
    }
  }

  void add(std::string_view utf8, Format format) {
    if (utf8.empty()) return;
    if (!isUtf8Space(utf8)) sawText_ = true;
    // Text of the same format joins the last run, so a word split over several source runs with
    // equal formatting comes out as one run.
    if (!runs_.empty() && runs_.back().italic == format.italic &&
        runs_.back().bold == format.bold) {
      runs_.back().text += model::utf8ToUtf16(utf8);
      return;
    }
    runs_.push_back(ImportedRun{model::utf8ToUtf16(utf8), format.italic, format.bold});
  }

  Format runFormat(XmlNode run) const {
    const XmlNode rPr = findChild(run, "w:rPr");
    static const std::vector<const Style*> kNoChain;
    const auto rStyle = valOf(findChild(rPr, "w:rStyle"));
    const std::vector<const Style*>& runChain = rStyle ? styles_.chain(*rStyle) : kNoChain;
    Format format;
    // The run's own toggle settles the styles and the font at once: an explicit off here keeps an
    // italic style or font name from counting. The underline below is still read after it.
    if (std::optional<bool> own = toggleOf(findChild(rPr, "w:i"))) {
      format.italic = *own;
    } else if (firstSet(runChain, &Style::italic).value_or(false) ||
               firstSet(paragraphChain_, &Style::italic).value_or(false)) {
      format.italic = true;
    } else {
      // Reached when no style gives italic. Only the first font found is examined, in the order
      // run, character style, paragraph style, so a run set in an upright font hides an italic
      // font name in the paragraph's style.
      std::optional<std::string> font = fontOf(findChild(rPr, "w:rFonts"));
      if (!font) font = firstFont(runChain);
      if (!font) font = firstFont(paragraphChain_);
      format.italic = font && (containsFolded(*font, "italic") || containsFolded(*font, "oblique"));
    }
    // Underlining is carried as italic and is applied last, so it wins even over an italic toggle
    // that is off. An underline element without a value counts as "single".
    if (XmlNode underline = findChild(rPr, "w:u")) {
      const std::string_view value = valOf(underline).value_or("single");
      if (value != "none" && value != "0") format.italic = true;
    }
    if (std::optional<bool> own = toggleOf(findChild(rPr, "w:b"))) {
      format.bold = *own;
    } else {
      // Unlike italic, bold is not taken from the paragraph's style, just from the run and its
      // character style.
      format.bold = firstSet(runChain, &Style::bold).value_or(false);
    }
    return format;
  }

  SceneBreak sceneBreak() const {
    // White space alone does not prevent a scene break; text, a reference or a picture does. An
    // explicit page or column break then takes precedence over a border.
    if (sawText_ || picture_) return SceneBreak::kNone;
    if (firstBreak_) return *firstBreak_;
    bool border = static_cast<bool>(findChild(pPr_, "w:pBdr")) ||
                  std::any_of(paragraphChain_.begin(), paragraphChain_.end(),
                              [](const Style* style) { return style->border; });
    if (!border) return SceneBreak::kNone;
    for (XmlNode child = paragraph_.firstChild(); child; child = child.nextSibling()) {
      // A bordered paragraph is a scene break only if it holds nothing but properties and runs; a
      // bookmark or a hyperlink beside them is enough to make it none.
      if (child.isElement() && child.name() != "w:pPr" && child.name() != "w:r") {
        return SceneBreak::kNone;
      }
    }
    return SceneBreak::kBorder;
  }

  XmlNode paragraph_;
  const StyleTable& styles_;
  EndnoteNumbers& endnotes_;
  Numbering* numbering_;
  XmlNode pPr_;
  std::vector<const Style*> paragraphChain_;
  ParagraphRecord record_;
  std::vector<ImportedRun> runs_;
  bool sawText_ = false;  // something other than white space was collected
  bool picture_ = false;
  std::optional<SceneBreak> firstBreak_;
};

}  // namespace

std::u16string markupOf(const std::vector<ImportedRun>& runs) {
  constexpr std::size_t kRunsPerPiece = 64;
  // Short paragraphs are written in one go, with no cutting.
  if (runs.size() <= kRunsPerPiece) return runs.empty() ? u"" : model::markupFromRuns(runs);
  std::u16string markup;
  std::vector<ImportedRun> piece;
  for (const ImportedRun& run : runs) {
    piece.push_back(run);
    // A piece is closed at a plain run only, so no italic or bold run is split. If the 64th run is
    // italic, the piece grows until a suitable plain run comes.
    if (piece.size() < kRunsPerPiece || run.italic || run.bold) continue;
    // A cut after white space reads the same on both sides as in the whole.
    const std::size_t blank = run.text.find_last_of(u" \t\n");
    // A plain run without a blank is passed over until the piece holds 256 runs; from then on the
    // cut falls at the end of that run.
    if (blank == std::u16string::npos && piece.size() < 4 * kRunsPerPiece) continue;
    std::u16string rest;
    if (blank != std::u16string::npos) {
      // For a run "dark and stormy" the last blank is at index 8: "dark and " ends this piece and
      // "stormy" opens the next one.
      rest = run.text.substr(blank + 1);
      piece.back().text.resize(blank + 1);
    }
    markup += model::markupFromRuns(piece);
    piece.clear();
    if (!rest.empty()) piece.push_back(ImportedRun{std::move(rest), false, false});
  }
  if (!piece.empty()) markup += model::markupFromRuns(piece);
  return markup;
}

long long EndnoteNumbers::numberOf(const std::string& id) {
  // With base 5 and no endnotes yet, the first id gets 6 and the next new one 7. For a known id
  // nothing is inserted, the number computed here is dropped, and the stored one is returned.
  auto [found, added] = numbers_.try_emplace(id, base_ + static_cast<long long>(order_.size()) + 1);
  if (added) order_.push_back(id);
  return found->second;
}

bool isSkippedInWalks(std::string_view name) {
  return name == "w:del" || name == "w:moveFrom" || name == "mc:Fallback";
}

std::optional<int> headingLevelOf(XmlNode pPr, const StyleTable& styles) {
  if (XmlNode outline = findChild(pPr, "w:outlineLvl")) {
    // A readable outline value is final even when it gives no level: 9 means no heading, and the
    // style is not asked. An unreadable value falls through to the style.
    if (std::optional<int> n = outlineOf(outline)) return levelOfOutline(*n);
  }
  std::optional<std::string_view> styleId = findChild(pPr, "w:pStyle").attribute("w:val");
  if (!styleId) return std::nullopt;
  return styles.headingLevel(*styleId);
}

namespace {

// A bold ":" or "* * *" titles nothing: a title holds a letter or a digit.
bool holdsLetterOrDigit(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    UChar32 c;
    // U16_NEXT moves `i` on itself, by two units for a surrogate pair, so letters outside the
    // basic plane are tested whole.
    U16_NEXT(text.data(), i, text.size(), c);
    if (u_isalnum(c)) return true;
  }
  return false;
}

}  // namespace

bool isBoldLine(XmlNode paragraph, bool heading) {
  if (heading) return false;
  // A bold paragraph mark is enough on its own; otherwise each run with text must be bold. Both
  // tests read direct formatting, not styles.
  const bool markBold = toggleOn(findChild(findChild(paragraph, "w:pPr"), "w:rPr"), "w:b");
  bool everyRunBold = true;
  bool anyRun = false;
  std::string text;
  for (XmlNode run : childElements(paragraph, "w:r")) {
    std::vector<XmlNode> texts = childElements(run, "w:t");
    // Runs without "w:t", such as a lone break or tab, have no say in whether the line is bold.
    if (texts.empty()) continue;
    anyRun = true;
    everyRunBold = everyRunBold && toggleOn(findChild(run, "w:rPr"), "w:b");
    for (XmlNode t : texts) text += textOf(t);
  }
  if (!anyRun || !(markBold || everyRunBold)) return false;
  const std::u16string wide = model::utf8ToUtf16(text);
  const std::u16string_view line = trimBlank(wide);
  // The length is counted in UTF-16 units after trimming, so a longer bold paragraph is taken as
  // body text.
  return line.size() >= 1 && line.size() <= 80 && holdsLetterOrDigit(line);
}

ParagraphRecord readParagraph(XmlNode paragraph, const StyleTable& styles, EndnoteNumbers& endnotes,
                              Numbering* numbering) {
  return ParagraphReader(paragraph, styles, endnotes, numbering).read();
}

}  // namespace velisk::import::docx
