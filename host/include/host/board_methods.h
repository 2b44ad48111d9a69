// The protocol methods of the board: the cards of its folder and the fields
// a card shows.
#pragma once

#include "host/open_box.h"
#include "host/protocol.h"
#include "store/local_storage.h"

namespace velisk::host {

// "board.cards" {selected?, last?: {card, folder}} -> {folder: {id, title,
// parent}, fields: [field], cards: [{id, kind, title, synopsis, state, label,
// labelColour, status, words}]}; "board.toggleField" {field} -> {fields},
// stored under "tavlo.cardfields". `box` and `preferences` must outlive the
// dispatcher's use. Core thread only.
void addBoardMethods(Dispatcher& dispatcher, OpenBox* box, store::LocalStorage* preferences);

}  // namespace velisk::host
