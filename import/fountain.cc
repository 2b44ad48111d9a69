// Screenplays written as plain text: scene headings, scene numbers between
// "#" and "=" synopses.
#include <cctype>

#include "import/markdown.h"
#include "import/plain.h"

namespace velisk::import {
namespace {

// Every byte of a multi-byte UTF-8 character counts as a letter, so an accented letter beside a
// word also prevents a match.
bool isLetterByte(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
}

// Both forms of the accented e, two bytes each, become one "E", so the result can be shorter than
// the input and its offsets do not carry over. Other bytes above ASCII are kept by value in the
// usual C locale.
std::string upperAscii(std::string_view s) {
  // The accented capitals of the French words compare as their base letters.
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\xC3' && i + 1 < s.size() && (s[i + 1] == '\xA9' || s[i + 1] == '\x89')) {
      out.push_back('E');
      ++i;
      continue;
    }
    out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(s[i]))));
  }
  return out;
}

// `word` occurs in the upper-cased line as a word (no letter around it; for
// INT and EXT no digit before it either).
bool hasWord(const std::string& up, std::string_view word, bool noDigitBefore) {
  for (std::size_t at = up.find(word); at != std::string::npos; at = up.find(word, at + 1)) {
    bool before =
        at > 0 && (isLetterByte(up[at - 1]) ||
                   (noDigitBefore && std::isdigit(static_cast<unsigned char>(up[at - 1]))));
    std::size_t end = at + word.size();
    bool after = end < up.size() && isLetterByte(up[end]);
    if (!before && !after) return true;
  }
  return false;
}

// A French scene number at the start: digits, an optional capital, an optional
// ".", ")" or "-"; or SEQ / Séquence and such a number. Returns its length.
std::size_t sceneNumberPrefix(std::string_view s) {
  std::size_t i = 0;
  std::string up = upperAscii(s.substr(0, std::min<std::size_t>(s.size(), 12)));
  // Longest first: if "SEQ" were tried before "SEQ.", the dot would remain and the digit check
  // would fail.
  for (std::string_view word : {"SEQUENCE", "SEQ.", "SEQ"}) {
    if (up.starts_with(word)) {
      // The matched word has 8 bytes, but "Séquence" takes 9 in the line, so one more is skipped.
      i = word.size() + (word == "SEQUENCE" && s.starts_with("S\xC3\xA9") ? 1 : 0);
      while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
      break;
    }
  }
  std::size_t digits = i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  // Without a digit there is no number, even after SEQ.
  if (i == digits) return 0;
  // After a SEQ word the letter may be small, as in "SEQ 3b"; at the start of the line it must be
  // a capital, as in "12A.", which gives a length of 4.
  if (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])) &&
      (digits > 0 || std::isupper(static_cast<unsigned char>(s[i])))) {
    ++i;
  }
  if (i < s.size() && (s[i] == '.' || s[i] == ')' || s[i] == '-')) ++i;
  return i;
}

// Needs all three parts: a number followed by a blank, a place and a time of day. "12. INTÉRIEUR
// BUREAU - JOUR" passes: the prefix is "12.", then INTERIEUR and JOUR are found. INTERIEUR has its
// own entry because INT does not match when a letter follows it.
bool isFrenchHeading(std::string_view line) {
  std::size_t n = sceneNumberPrefix(line);
  if (n == 0 || n >= line.size() || !(line[n] == ' ' || line[n] == '\t')) return false;
  std::string up = upperAscii(line);
  bool place = false, time = false;
  for (std::string_view w : {"INT", "EXT", "INTERIEUR", "EXTERIEUR"}) place |= hasWord(up, w, true);
  for (std::string_view w : {"JOUR", "NUIT", "SOIR", "AUBE", "MATIN"})
    time |= hasWord(up, w, false);
  return place && time;
}

// The place must be followed by ".", a space or a tab, so "INTO THE NIGHT" and a bare "INT" do not
// match. Ten bytes are enough for the longest entry and the character after it.
bool startsWithPlace(std::string_view line) {
  std::string up = upperAscii(line.substr(0, std::min<std::size_t>(line.size(), 10)));
  for (std::string_view p : {"INT./EXT", "INT/EXT", "EXT./INT", "EXT/INT", "I/E", "INT", "EXT"}) {
    if (up.starts_with(p) && up.size() > p.size() &&
        (up[p.size()] == '.' || up[p.size()] == ' ' || up[p.size()] == '\t')) {
      return true;
    }
  }
  // Compared without changing case, unlike the places above: only the capitals "EST" count.
  return line.size() > 3 && line.starts_with("EST") &&
         (line[3] == '.' || line[3] == ' ' || line[3] == '\t');
}

struct SceneHeading {
  std::string title;
  std::optional<std::string> number;
};

// Tests one line and splits off its number. `before` is the previous line, or null for the first
// line, which counts as following a blank one.
std::optional<SceneHeading> sceneHeading(std::string_view raw, const std::string_view* before) {
  std::string_view line = trimView(raw);
  // A leading "!" marks the line as action, whatever follows.
  if (line.empty() || line[0] == '!') return std::nullopt;
  bool heading = isFrenchHeading(line);
  if (!heading) {
    // Numbered French headings are already settled, so only the other forms need a blank line
    // before them.
    if (before && !isBlankLine(*before)) return std::nullopt;
    // A single dot forces a heading and is dropped from the title. A letter or digit must follow,
    // so a line that opens with "..." is not forced.
    if (line.size() > 1 && line[0] == '.' &&
        (std::isalnum(static_cast<unsigned char>(line[1])) ||
         static_cast<unsigned char>(line[1]) >= 0x80)) {
      line.remove_prefix(1);
      heading = true;
    } else {
      heading = startsWithPlace(line);
    }
  }
  if (!heading) return std::nullopt;
  SceneHeading out;
  std::string_view title = line;
  // "#12A#" at the end.
  std::string_view t = trimView(title);
  if (t.ends_with('#')) {
    std::size_t open = t.rfind('#', t.size() - 2);
    // At least one character must stand between the marks, so "##" stays in the title. For "THE
    // OFFICE #12A#" the size is 16 and open is 11, which gives three characters from 12 on: "12A".
    if (open != std::string_view::npos && open + 2 <= t.size() - 1) {
      std::string_view number = trimView(t.substr(open + 1, t.size() - open - 2));
      bool ok = !number.empty();
      for (char c : number) {
        ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-');
      }
      if (ok) {
        out.number = std::string(number);
        title = t.substr(0, open);
      }
    }
  }
  out.title = std::string(trimView(title));
  return out;
}

bool isSynopsisLine(std::string_view line) {
  // Lines such as "===" and a lone "=" are not synopses and stay in the scene's text.
  if (!line.starts_with('=') || line.starts_with("==")) return false;
  return !trimView(line.substr(1)).empty();
}

// Keeps at most two newlines in a row, that is, one blank line.
std::string collapseBlankRuns(std::string text) {
  std::string out;
  int newlines = 0;
  for (char c : text) {
    newlines = c == '\n' ? newlines + 1 : 0;
    if (newlines <= 2) out += c;
  }
  return out;
}

}  // namespace

// Walks the lines once, collecting body and synopses until the next heading closes the scene.
// Lines before the first heading go into every scene's `before`. Without a heading the result is
// empty and that text is not returned.
std::vector<ScreenplayScene> splitFountain(std::string_view text) {
  std::vector<std::string_view> lines = splitLines(text);
  std::vector<ScreenplayScene> scenes;
  std::string before;
  std::vector<std::string_view> body, synopses;
  auto closeScene = [&] {
    // The first heading has no earlier scene to close.
    if (scenes.empty()) return;
    ScreenplayScene& scene = scenes.back();
    std::string joined;
    for (std::size_t i = 0; i < body.size(); ++i) {
      if (i) joined += '\n';
      joined += body[i];
    }
    joined = std::string(trimView(joined));
    if (!synopses.empty()) {
      std::string syn;
      for (std::string_view s : synopses) {
        std::string_view t = s.substr(1);
        while (!t.empty() && (t[0] == ' ' || t[0] == '\t')) t.remove_prefix(1);
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
        if (!syn.empty()) syn += ' ';
        syn += t;
      }
      scene.synopsis = syn;
      // Taking out a synopsis line can leave the blank lines around it side by side. Scenes
      // without a synopsis keep their spacing as written.
      joined = collapseBlankRuns(std::move(joined));
    }
    scene.text = std::move(joined);
    body.clear();
    synopses.clear();
  };
  std::vector<std::string_view> beforeLines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view* prev = i > 0 ? &lines[i - 1] : nullptr;
    if (auto heading = sceneHeading(lines[i], prev)) {
      closeScene();
      scenes.push_back({heading->title, heading->number, std::nullopt, "", ""});
      continue;
    }
    if (scenes.empty()) {
      beforeLines.push_back(lines[i]);
    } else if (isSynopsisLine(lines[i])) {
      synopses.push_back(lines[i]);
    } else {
      body.push_back(lines[i]);
    }
  }
  // No heading follows the last scene, so it is closed here.
  closeScene();
  for (std::size_t i = 0; i < beforeLines.size(); ++i) {
    if (i) before += '\n';
    before += beforeLines[i];
  }
  before = std::string(trimView(before));
  for (ScreenplayScene& scene : scenes) scene.before = before;
  return scenes;
}

std::optional<std::string> fountainToMarkdown(std::string_view text) {
  // Text that already has Markdown headings is not treated as a screenplay.
  if (holdsMarkdownHeading(text)) return std::nullopt;
  std::vector<ScreenplayScene> scenes = splitFountain(text);
  if (scenes.empty()) return std::nullopt;
  std::string md;
  if (!scenes[0].before.empty()) {
    md.append(scenes[0].before);
    md.append("\n\n");
  }
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    if (i) md.append("\n\n");
    // Each scene becomes a top-level heading. Its number and synopsis are not written here;
    // fountainToTree adds them afterwards.
    md.append("# ");
    md.append(scenes[i].title);
    md.append("\n\n");
    md.append(scenes[i].text);
  }
  return md;
}

// Builds the tree from the Markdown form, then splits the text again to put the numbers and
// synopses back on the nodes, matching scenes to top-level nodes by title.
std::optional<ImportTree> fountainToTree(std::string_view text) {
  std::optional<std::string> md = fountainToMarkdown(text);
  if (!md) return std::nullopt;
  ImportTree tree = fromMarkdown(*md);
  std::size_t cursor = 0;
  for (const ScreenplayScene& scene : splitFountain(text)) {
    for (std::size_t i = cursor; i < tree.nodes.size(); ++i) {
      if (tree.nodes[i].title != scene.title) continue;
      if (scene.number || scene.synopsis) {
        if (!tree.nodes[i].meta) tree.nodes[i].meta.emplace();
        if (scene.number) tree.nodes[i].meta->sceneNumber = scene.number;
        if (scene.synopsis) tree.nodes[i].meta->synopsis = scene.synopsis;
      }
      // The next search starts after this node, so two scenes with the same title each get their
      // own data. A scene whose title is not found leaves the cursor where it was.
      cursor = i + 1;
      break;
    }
  }
  return tree;
}

}  // namespace velisk::import
