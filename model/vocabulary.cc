// Vocabulary, default titles, scene numbers and the seed of a new box.
#include "model/vocabulary.h"

#include <algorithm>
#include <set>

namespace velisk::model {
namespace {

// Also counts the no-break spaces and the byte order mark as blank. Empty text is blank, since
// all_of holds for an empty range.
bool isBlank(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\u00A0' ||
           c == u'\u202F' || c == u'\uFEFF';
  });
}

bool isCapital(char c) { return c >= 'A' && c <= 'Z'; }

// Gathers titles of one kind from the whole subtree, leaving out the starting node's own. Folders
// are descended whichever kind is wanted, because documents sit inside them; ids without a node
// are skipped.
void collectTitles(const Project& project, const Node& node, NodeKind kind,
                   std::set<std::string>& titles) {
  for (const std::string& id : node.children) {
    const Node* child = project.node(id);
    if (!child) continue;
    if (child->kind == kind) titles.insert(child->title);
    if (child->isFolder()) collectTitles(project, *child, kind, titles);
  }
}

// Adds at least one A, then more until the result is free: "12" gives "12A", or "12AA" if "12A" is
// taken.
std::string withMoreA(std::string base, const std::set<std::string>& taken) {
  base += "A";
  while (taken.count(base)) base += "A";
  return base;
}

}  // namespace

std::optional<BoxMode> parseBoxMode(std::string_view text) {
  if (text == "novel") return BoxMode::kNovel;
  if (text == "research") return BoxMode::kResearch;
  if (text == "daily") return BoxMode::kDaily;
  if (text == "script") return BoxMode::kScript;
  return std::nullopt;
}

std::string_view boxModeName(BoxMode mode) {
  switch (mode) {
    case BoxMode::kNovel:
      return "novel";
    case BoxMode::kResearch:
      return "research";
    case BoxMode::kDaily:
      return "daily";
    case BoxMode::kScript:
      return "script";
  }
  return "novel";
}

// The mode on the root node wins over the stored category. A missing or unrecognised value falls
// through to the next source, ending at novel.
BoxMode boxMode(const Project& project, std::optional<std::string_view> storedCategory) {
  const Node* root = project.node(project.rootId);
  if (root && root->meta && root->meta->mode) {
    if (auto mode = parseBoxMode(*root->meta->mode)) return *mode;
  }
  if (storedCategory) {
    if (auto mode = parseBoxMode(*storedCategory)) return *mode;
  }
  return BoxMode::kNovel;
}

VocabularyKeys vocabularyKeys(BoxMode mode) {
  std::string prefix = "vocab_" + std::string(boxModeName(mode));
  return {prefix + "_unit_n", prefix + "_group_n", prefix + "_new_unit", prefix + "_new_group",
          prefix + "_new_group_inside"};
}

std::string defaultTitle(const Project& project, const std::string& parent, NodeKind kind,
                         BoxMode mode, const i18n::Catalogue& catalogue) {
  VocabularyKeys keys = vocabularyKeys(mode);
  const std::string& key = kind == NodeKind::kDoc ? keys.unitNumbered : keys.groupNumbered;
  // Starts at one more than the number of same-kind children in the parent, so a folder with two
  // scenes tries number 3 first.
  std::size_t n = 1;
  if (const Node* folder = project.node(parent)) {
    for (const std::string& id : folder->children) {
      const Node* child = project.node(id);
      if (child && child->kind == kind) ++n;
    }
  }
  std::set<std::string> titles;
  // Titles are compared across the main tree, inbox and trash, so a new title does not clash with
  // a discarded item either. If number 3 is taken anywhere there, 4 is tried next.
  for (const std::string& root : {project.rootId, project.inboxId, project.trashId}) {
    if (const Node* node = project.node(root)) collectTitles(project, *node, kind, titles);
  }
  std::string title = catalogue.countForm(key, static_cast<double>(n));
  while (titles.count(title)) title = catalogue.countForm(key, static_cast<double>(++n));
  return title;
}

// Picks a number for a scene inserted at position without renumbering the others, by adding or
// advancing letters. Past the end it counts on from the last number instead.
std::string sceneNumberFor(const std::vector<std::string>& others, std::size_t position) {
  if (others.empty()) return "1";
  std::set<std::string> taken(others.begin(), others.end());
  if (position == 0) return "A" + others.front();
  if (position >= others.size()) {
    const std::string& last = others.back();
    std::size_t digits = 0;
    while (digits < last.size() && last[digits] >= '0' && last[digits] <= '9') ++digits;
    // Only leading digits count: "12B" is followed by "13", and a last number with none is
    // followed by "1". Cutting at 17 digits keeps stoll within long long.
    long long value = digits ? std::stoll(last.substr(0, std::min<std::size_t>(digits, 17))) : 0;
    return std::to_string(value + 1);
  }
  const std::string& p = others[position - 1];
  const std::string& q = others[position];
  // The next number extends the previous one, so more A's are tried: between "12" and "12A" comes
  // "12AA", and between "12" and "12B" comes "12A".
  if (q.size() > p.size() && q.compare(0, p.size(), p) == 0) return withMoreA(p, taken);
  // After a number without a final capital, the first free letter is appended: between "12" and
  // "13" comes "12A", or "12B" if that is used elsewhere.
  if (p.empty() || !isCapital(p.back())) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      std::string candidate = p + letter;
      if (!taken.count(candidate)) return candidate;
    }
  } else {
    std::string prefix = p.substr(0, p.size() - 1);
    // After a final capital, that letter moves on instead: "12A" leads to "12B".
    for (char letter = static_cast<char>(p.back() + 1); letter <= 'Z'; ++letter) {
      std::string candidate = prefix + letter;
      if (!taken.count(candidate)) return candidate;
    }
  }
  // Reached when no letter up to Z is free. After "12Z" the loop above does not run at all, and
  // the result is "12ZA".
  return withMoreA(p, taken);
}

Status seedNewBox(ProjectModel& model, const i18n::Catalogue& catalogue) {
  auto chapter = model.addFolder(model.rootId(), std::string(catalogue.lookup("seed_chapter")));
  if (!chapter) return chapter.status();
  return model.addDoc(*chapter, std::string(catalogue.lookup("seed_scene"))).status();
}

// True only for one chapter holding one scene, both with seed titles, no goal or meta, and blank
// scene text. A single real edit to one of these makes it false.
bool isSeedOnly(const Project& project) {
  auto titleIn = [](const std::string& title, const char* key) {
    // Titles are tried in every known language, because the box may have been seeded under a
    // different one than is in use now.
    for (i18n::Language language : i18n::kLanguages) {
      if (i18n::Catalogue(language).lookup(key) == title) return true;
    }
    return false;
  };
  auto plain = [](const Node& node) { return !node.goal && !node.meta; };
  const Node* root = project.node(project.rootId);
  if (!root || root->children.size() != 1) return false;
  const Node* chapter = project.node(root->children[0]);
  if (!chapter || !chapter->isFolder() || !plain(*chapter) ||
      !titleIn(chapter->title, "seed_chapter") || chapter->children.size() != 1) {
    return false;
  }
  const Node* scene = project.node(chapter->children[0]);
  return scene && scene->isDoc() && plain(*scene) && titleIn(scene->title, "seed_scene") &&
         isBlank(scene->content);
}

}  // namespace velisk::model
