// The "strip" topic: the Manuscript's docs in reading order, as the manuscript
// strip beside the editor draws them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/open_box.h"
#include "host/peers.h"
#include "host/protocol.h"

namespace velisk::host {

// The strip's value: [{id, words, chapter, folders, tone: {key, light, dark},
// label?, frozen?}] for the Manuscript's docs in reading order. `chapter` is
// the doc's parent, `folders` its folders from the Manuscript down; `tone`
// its label's tone, else the eight tones in turn by position; `frozen` true
// when the doc has a frozen snapshot. An entry is built again only when its
// doc, words or frozen mark changed, or the tree's structure did. Core thread
// only.
class StripEntries {
 public:
  Json json(store::ActiveBox& box);

 private:
  struct Cached {
    model::NodePtr node;
    std::int64_t words = 0;
    bool frozen = false;
    Json json;
  };
  std::shared_ptr<const std::vector<std::string>> order_;
  std::unordered_map<std::string, Cached> cache_;
};

// The eight tones a scene's label may name, in order: [{key, light, dark,
// messageKey, name?}], `name` the book's name for the tone (its labelNames).
Json tonesJson(store::ActiveBox& box);

// Defines "strip" and "tones" on `topics` for the box of `open` (both outlive
// the topics).
void defineStripTopic(Topics* topics, OpenBox* open);

}  // namespace velisk::host
