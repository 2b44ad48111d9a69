// The board folder and its cards, over the Project view and its figures.
#include "board/board.h"

#include "binder/binder.h"
#include "model/synopsis.h"
#include "model/tones.h"

namespace velisk::board {
namespace {

// False for an unknown id too, so callers may pass the id of a node that is gone.
bool isFolder(const model::Project& project, const std::string& id) {
  const model::Node* node = project.node(id);
  return node && node->isFolder();
}

// The words of the docs under `folder`, depth first; a folder already on the
// way is not entered again.
std::int64_t subtreeWords(const model::Project& project, const store::DerivedView& figures,
                          const model::Node& folder) {
  std::int64_t words = 0;
  std::vector<const model::Node*> pending{&folder};
  std::size_t visited = 0;
  // A proper tree pops each node at most once and never reaches this bound. If child ids formed a
  // cycle, the bound is what would end the walk, after nodes.size() + 1 pops.
  while (!pending.empty() && visited++ <= project.nodes.size()) {
    const model::Node* node = pending.back();
    pending.pop_back();
    if (node->isDoc()) {
      auto it = figures.docs.find(node->id);
      // A doc without figures adds nothing to the total.
      if (it != figures.docs.end()) words += it->second.words;
      continue;
    }
    for (const std::string& child : node->children) {
      // Child ids that resolve to no node are skipped here, so the loop never dereferences a null
      // pointer.
      if (const model::Node* next = project.node(child)) pending.push_back(next);
    }
  }
  return words;
}

Card cardOf(const model::Project& project, const store::DerivedView& figures,
            const model::Node& node) {
  Card card;
  card.id = node.id;
  card.folder = node.isFolder();
  card.title = binder::displayTitle(node).title;
  const model::NodeMeta* meta = node.meta ? &*node.meta : nullptr;
  if (meta && meta->label) {
    card.label = *meta->label;
    card.labelColour = labelColour(card.label);
  }
  if (meta && meta->status) card.status = *meta->status;
  // Folders leave early: their synopsis stays empty even if their metadata holds one, and their
  // words are summed over the subtree, since only docs are looked up in the figures.
  if (card.folder) {
    card.state = "aucun";
    card.words = subtreeWords(project, figures, node);
    return card;
  }
  if (meta && meta->synopsis) card.synopsis = *meta->synopsis;
  card.state = model::synopsisState(node);
  auto it = figures.docs.find(node.id);
  card.words = it == figures.docs.end() ? 0 : it->second.words;
  return card;
}

}  // namespace

std::string boardFolder(const model::Project& project, const std::optional<std::string>& selected,
                        const std::optional<LastCard>& last) {
  // This must come before the selection's own kind is looked at. With folder B chosen as a card on
  // the board of A, the selection is B, yet the board stays on A; the code below would answer B.
  if (last && selected && last->card == *selected && isFolder(project, last->folder)) {
    return last->folder;
  }
  const model::Node* node = selected ? project.node(*selected) : nullptr;
  // An id that no longer resolves is treated like no selection.
  if (!node) return project.rootId;
  if (node->isFolder()) return node->id;
  return node->parent && isFolder(project, *node->parent) ? *node->parent : project.rootId;
}

std::vector<Card> cardsOf(const model::Project& project, const store::DerivedView& figures,
                          const std::string& folder) {
  std::vector<Card> cards;
  const model::Node* parent = project.node(folder);
  if (!parent || !parent->isFolder()) return cards;
  // An upper bound, as children without a node get no card.
  cards.reserve(parent->children.size());
  for (const std::string& child : parent->children) {
    if (const model::Node* node = project.node(child))
      cards.push_back(cardOf(project, figures, *node));
  }
  return cards;
}

std::string labelColour(std::string_view label) {
  const model::Tone* tone = model::findTone(label);
  return tone ? std::string(tone->light) : std::string(label);
}

}  // namespace velisk::board
