// The board of cards: which folder it shows, one card per child of that
// folder with what the writer chose to see, and the stored choice of fields.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/project.h"
#include "store/derived_view.h"

namespace velisk::board {

// The card chosen last on the board and the board folder it was chosen on.
struct LastCard {
  std::string card;
  std::string folder;
};

// The folder whose children the board shows: the folder recorded with the last
// card chosen when that card is still the selection and the folder is still a
// folder; else the selection when it is a folder, the parent of a selected
// scene, and the Manuscript root when nothing (or nothing visible) is selected.
std::string boardFolder(const model::Project& project, const std::optional<std::string>& selected,
                        const std::optional<LastCard>& last);

struct Card {
  std::string id;
  bool folder = false;
  std::string title;        // the display title; empty when untitled
  std::string synopsis;     // a scene's; empty for a folder
  std::string state;        // the synopsis state: "aucun", "a_jour" or "change"
  std::string label;        // as stored
  std::string labelColour;  // the colour its dot wears; empty without a label
  std::string status;
  std::int64_t words = 0;  // a scene's, or the total of a folder's subtree
  bool operator==(const Card&) const = default;
};

// One card per child of `folder`, in its order (none for an unknown id or a
// scene). Words come from `figures`, the derived view of `project`.
std::vector<Card> cardsOf(const model::Project& project, const store::DerivedView& figures,
                          const std::string& folder);

// The colour of a label's dot: one of the eight tones wears its light colour,
// any other label is used as a colour as it stands.
std::string labelColour(std::string_view label);

// ---- Card fields, kept under kCardFieldsKey as a JSON list.

inline constexpr char kCardFieldsKey[] = "tavlo.cardfields";
inline constexpr std::array<std::string_view, 5> kCardFields = {"title", "synopsis", "words",
                                                                "status", "label"};

// The fields a stored value gives: "title" always and first, then the known
// values in their stored order, each once. Absent, unreadable, or with no known
// value: the default "title", "synopsis", "words".
std::vector<std::string> readCardFields(const std::optional<std::string>& stored);
// `fields` with `field` removed when shown, else added at the end; "title" and
// unknown values leave it as it is.
std::vector<std::string> toggleCardField(std::vector<std::string> fields, std::string_view field);
// What to store: the JSON list, or nothing (the key removed) for the default.
std::optional<std::string> writeCardFields(const std::vector<std::string>& fields);

}  // namespace velisk::board
