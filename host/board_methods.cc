// The board's methods over the open box and the interface's preferences.
#include "host/board_methods.h"

#include "binder/binder.h"
#include "board/board.h"
#include "host/params.h"

namespace velisk::host {
namespace {

Json cardJson(const board::Card& card) {
  return Json{{"id", card.id},
              {"kind", card.folder ? "folder" : "doc"},
              {"title", card.title},
              {"synopsis", card.synopsis},
              {"state", card.state},
              {"label", card.label},
              {"labelColour", card.labelColour},
              {"status", card.status},
              {"words", card.words}};
}

// "last": {card, folder}, both strings; anything else is no last card.
std::optional<board::LastCard> lastCardOf(const Json& params) {
  auto it = params.find("last");
  // A malformed "last" is treated like an absent one and raises no error, unlike a malformed
  // "selected".
  if (it == params.end() || !it->is_object()) return std::nullopt;
  auto card = it->find("card");
  auto folder = it->find("folder");
  if (card == it->end() || !card->is_string() || folder == it->end() || !folder->is_string()) {
    return std::nullopt;
  }
  return board::LastCard{card->get<std::string>(), folder->get<std::string>()};
}

// An id without a node still gives a full object, with an empty title and a null parent. The
// root's parent is null whatever its node says.
Json folderJson(const model::Project& project, const std::string& id) {
  const model::Node* folder = project.node(id);
  Json parent = folder && folder->parent ? Json(*folder->parent) : Json(nullptr);
  return Json{{"id", id},
              {"title", folder ? binder::displayTitle(*folder).title : ""},
              {"parent", id == project.rootId ? Json(nullptr) : parent}};
}

// Reads the preferences anew at each call, so listing and toggling start from the same stored
// value.
std::vector<std::string> storedFields(const store::LocalStorage* preferences) {
  return board::readCardFields(preferences->get(board::kCardFieldsKey));
}

Result<Json> cards(OpenBox* open, const store::LocalStorage* preferences, const Json& params) {
  // An absent "selected" goes on as an empty optional; one of the wrong type, such as 3, is
  // answered with an error.
  auto selected = optionalString(params, "selected");
  if (!selected) return selected.status();
  store::ActiveBox& box = open->box();
  const model::ProjectPtr& project = box.project();
  std::string folder = board::boardFolder(*project, *selected, lastCardOf(params));
  // Starts as an array so that a folder without cards answers [] and not null.
  Json list = Json::array();
  for (const board::Card& card : board::cardsOf(*project, *box.derived(), folder)) {
    list.push_back(cardJson(card));
  }
  return Json{{"folder", folderJson(*project, folder)},
              {"fields", storedFields(preferences)},
              {"cards", std::move(list)}};
}

Result<Json> toggleField(store::LocalStorage* preferences, const Json& params) {
  auto field = stringParam(params, "field");
  if (!field) return field.status();
  std::vector<std::string> fields = board::toggleCardField(storedFields(preferences), *field);
  // No value means that nothing needs storing: the key is then removed, so the default order
  // title, synopsis, words leaves no trace in the preferences.
  std::optional<std::string> stored = board::writeCardFields(fields);
  // A failed write returns here, so the new fields are answered only once they are stored.
  VELISK_RETURN_IF_ERROR(stored ? preferences->set(board::kCardFieldsKey, *stored)
                                : preferences->remove(board::kCardFieldsKey));
  return Json{{"fields", fields}};
}

}  // namespace

// The handlers keep both pointers, so the box holder and the preferences must outlive their use by
// the dispatcher. The box itself is asked for at each call and not kept.
void addBoardMethods(Dispatcher& dispatcher, OpenBox* box, store::LocalStorage* preferences) {
  dispatcher.add("board.cards", [box, preferences](const Json& params) {
    return cards(box, preferences, params);
  });
  dispatcher.add("board.toggleField",
                 [preferences](const Json& params) { return toggleField(preferences, params); });
}

}  // namespace velisk::host
