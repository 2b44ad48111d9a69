// Soft hyphens from libhyphen's patterns.
#include "print_hyphens.h"

#include <glib.h>
#include <hyphen.h>

#include <cctype>
#include <filesystem>
#include <vector>

namespace velisk::exporter::print {
namespace {

// Finds the hyphenation patterns of a language in the system's folder and uses them to put soft
// hyphens into marked-up text. The constructor loads the dictionary once; markup then walks the
// string, copies tags and entities as they are and gives each run of letters to word. Without a
// dictionary markup returns its input, so word is never called with a null one. A word that cannot
// be hyphenated comes back unchanged.
constexpr std::string_view kSoftHyphen = "\u00AD";
constexpr std::string_view kPatterns = "/usr/share/hyphen";

// The patterns file of a language: "hyph_fr.dic", else "hyph_fr_FR.dic", else
// any region's.
std::string patternsFile(std::string_view language) {
  // Only the part before the first "-" or "_" counts, so "fr-CA" and "fr_FR" both look for "fr".
  std::string base(language.substr(0, language.find_first_of("-_")));
  for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Only the letters a to z may go into the file name; any other language code finds no patterns.
  if (base.empty() || base.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos)
    return "";
  std::string region = base;
  for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::filesystem::path folder(kPatterns);
  std::error_code error;
  // For "pt" the second name is "hyph_pt_PT.dic". For "en" that guess would be "hyph_en_EN.dic",
  // and the third name gives "hyph_en_US.dic".
  for (const std::string& name : {"hyph_" + base + ".dic", "hyph_" + base + "_" + region + ".dic",
                                  "hyph_" + base + "_US.dic"}) {
    if (std::filesystem::exists(folder / name, error)) return (folder / name).string();
  }
  // With the error code a missing folder gives an empty walk instead of an exception. The order of
  // the entries is not fixed, so which region is found first may differ between systems.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().filename().string().starts_with("hyph_" + base + "_"))
      return entry.path().string();
  }
  return "";
}

// The length in bytes of the letter at `at`, or 0 when no letter starts there.
std::size_t letterAt(std::string_view text, std::size_t at) {
  const gchar* start = text.data() + at;
  gunichar c = g_utf8_get_char_validated(start, static_cast<gssize>(text.size() - at));
  // GLib returns -1 for invalid bytes and -2 for a sequence cut off at the end; neither counts as
  // a letter.
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !g_unichar_isalpha(c))
    return 0;
  return static_cast<std::size_t>(g_utf8_next_char(start) - start);
}

}  // namespace

Hyphenator::Hyphenator(std::string_view language) {
  std::string file = patternsFile(language);
  if (!file.empty()) dict_ = hnj_hyphen_load(file.c_str());
}

Hyphenator::~Hyphenator() {
  if (dict_) hnj_hyphen_free(dict_);
}

std::string Hyphenator::word(std::string_view word) const {
  // The limits are in bytes, not letters: "été" has three letters but five bytes, and so goes on.
  if (word.size() < 5 || word.size() > 200) return std::string(word);
  // The patterns are in lower case, so the lookup uses a folded copy while the result is built
  // from the original letters.
  gchar* lower = g_utf8_strdown(word.data(), static_cast<gssize>(word.size()));
  std::string folded = lower;
  g_free(lower);
  if (folded.size() != word.size()) return std::string(word);
  // libhyphen asks for a buffer five bytes longer than the word.
  std::vector<char> marks(word.size() + 5, 0);
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  // The last four numbers keep at least two letters before a break and three after it, in whole
  // words and in the parts of compounds.
  if (hnj_hyphen_hyphenate3(dict_, folded.data(), static_cast<int>(folded.size()), marks.data(),
                            nullptr, &rep, &pos, &cut, 2, 3, 2, 3) != 0)
    return std::string(word);
  if (rep) {
    // Words whose break changes their letters keep them as they are.
    for (std::size_t i = 0; i < word.size(); ++i) free(rep[i]);
    free(rep);
    free(pos);
    free(cut);
    return std::string(word);
  }
  std::string out;
  for (std::size_t i = 0; i < word.size(); ++i) {
    out += word[i];
    bool boundary = i + 1 < word.size() && (static_cast<unsigned char>(word[i + 1]) & 0xC0) != 0x80;
    if ((marks[i] & 1) && boundary) out += kSoftHyphen;
  }
  return out;
}

std::string Hyphenator::markup(std::string_view markup) const {
  if (!dict_) return std::string(markup);
  std::string out;
  out.reserve(markup.size() + markup.size() / 8);
  std::size_t i = 0;
  while (i < markup.size()) {
    char c = markup[i];
    if (c == '<' || c == '&') {
      // Copied whole, because a soft hyphen inside a tag or an entity such as "&amp;" would spoil
      // the markup. One that is never closed runs to the end of the text.
      std::size_t end = markup.find(c == '<' ? '>' : ';', i);
      end = end == std::string_view::npos ? markup.size() : end + 1;
      out += markup.substr(i, end - i);
      i = end;
    } else if (letterAt(markup, i) > 0) {
      // The run ends at the first character that is not a letter, so in "l'histoire" the "l" and
      // "histoire" are treated as two words.
      std::size_t end = i;
      while (end < markup.size()) {
        std::size_t length = letterAt(markup, end);
        if (length == 0) break;
        end += length;
      }
      out += word(markup.substr(i, end - i));
      i = end;
    } else {
      // Other characters go through byte by byte; the later bytes of a long one are not letters by
      // themselves, so they follow here too.
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace velisk::exporter::print
