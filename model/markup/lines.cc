// The line kinds of the markup: break, heading, comment section, dialogue and
// quote lines.
#include "markup/char_class.h"
#include "markup/text_util.h"
#include "model/markup.h"

namespace velisk::model {

// Tells what kind of line a piece of markup is. The break test takes a whole text and a position,
// which it clamps to the text's end, and finds the line around it; the other tests expect a single
// line already cut out. Each test stands alone and keeps no state.
bool isBreakLine(std::u16string_view text, std::size_t position) {
  const Utf16Range line =
      markup_internal::lineAround(text, position > text.size() ? text.size() : position);
  return markup_internal::lineIsBreak(text.substr(line.start, line.end - line.start));
}

// Needs one to six "#", then whitespace, then something not blank: "## A" passes, while "#A", "# "
// and seven hashes fail.
bool isHeadingLine(std::u16string_view line) {
  std::size_t hashes = 0;
  while (hashes < line.size() && line[hashes] == u'#') ++hashes;
  if (hashes == 0 || hashes > 6 || hashes + 1 >= line.size()) return false;
  const std::u16string_view rest = line.substr(hashes);
  return markup_internal::isWhitespace(markup_internal::codePointAt(rest, 0)) &&
         !markup_internal::isBlank(rest);
}

bool isCommentSectionLine(std::u16string_view line) {
  return markup_internal::trim(line) == u"# Commentaires";
}

// A dash counts in any language and may be indented. The opening quote depends on the language and
// must be the very first character; an unknown language has dashes alone.
bool isDialogueLine(std::u16string_view line, std::string_view language) {
  const std::u16string_view rest = markup_internal::trimStart(line);
  if (!rest.empty() && (rest[0] == u'\u2014' || rest[0] == u'\u2013')) return true;
  char16_t quote = 0;
  if (language == "en") {
    quote = u'\u201C';
  } else if (language == "fr" || language == "es" || language == "it" || language == "pt") {
    quote = u'\u00AB';
  } else if (language == "de") {
    quote = u'\u201E';
  }
  return quote != 0 && !line.empty() && line[0] == quote;
}

// "> " alone is enough, but ">x" is not a quote line.
bool isQuoteLine(std::u16string_view line) {
  std::size_t i = 0;
  while (i < line.size() && markup_internal::isSpaceOrTab(line[i])) ++i;
  return i + 1 < line.size() && line[i] == u'>' && line[i + 1] == u' ';
}

}  // namespace velisk::model
