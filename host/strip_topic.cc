// The "strip" topic: one entry per Manuscript doc, from the derived view.
#include "host/strip_topic.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/tones.h"

namespace velisk::host {
namespace {

// A label that names a known tone wins. Otherwise the position picks one and wraps round: with
// eight tones, position 9 gets index 1.
const model::Tone& toneOf(const model::Node& doc, std::size_t position) {
  if (doc.meta && doc.meta->label) {
    if (const model::Tone* tone = model::findTone(*doc.meta->label)) return *tone;
  }
  return model::kTones[position % model::kTones.size()];
}

// The doc's folders from its root down to its parent.
std::vector<std::string> foldersOf(const model::Project& project, const model::Node& doc) {
  std::vector<std::string> folders;
  // The climb ends at the node without a parent, so the root is included and the doc itself is
  // not. It collects from the parent upwards, hence the reversal below.
  for (const model::Node* n = doc.parent ? project.node(*doc.parent) : nullptr; n;
       n = n->parent ? project.node(*n->parent) : nullptr) {
    folders.push_back(n->id);
  }
  std::reverse(folders.begin(), folders.end());
  return folders;
}

// "label" and "frozen" are left out when they do not apply, not sent as null or false. A label
// that matches no tone is still sent, beside the tone chosen by position.
Json barJson(const model::Project& project, const model::Node& doc, std::int64_t words,
             std::size_t position, bool frozen) {
  const model::Tone& tone = toneOf(doc, position);
  Json bar{{"id", doc.id},
           {"words", words},
           {"chapter", doc.parent ? *doc.parent : std::string()},
           {"folders", foldersOf(project, doc)},
           {"tone",
            {{"key", std::string(tone.key)},
             {"light", std::string(tone.light)},
             {"dark", std::string(tone.dark)}}}};
  if (doc.meta && doc.meta->label) bar["label"] = *doc.meta->label;
  if (frozen) bar["frozen"] = true;
  return bar;
}

}  // namespace

Json StripEntries::json(store::ActiveBox& box) {
  Json bars = Json::array();
  const store::DerivedViewPtr& view = box.derived();
  const model::ProjectPtr project = box.project();
  if (!view || !view->docOrder || !project) return bars;
  // The check in the loop compares only the node, words and frozen state. A doc can keep all three
  // while its folders or position change, so entries from an older order must go.
  if (view->docOrder != order_) cache_.clear();  // the structure changed: folders, positions
  order_ = view->docOrder;
  const std::set<std::string> frozen = box.lp().frozenDocIds();
  for (const std::string& id : *view->docOrder) {
    auto figures = view->docs.find(id);
    // Docs of other sections are skipped before they are counted, so a note in the inbox does not
    // shift the tones of the scenes.
    if (figures == view->docs.end() || figures->second.section != store::Section::kManuscript) {
      continue;
    }
    model::NodePtr doc = project->nodePtr(id);
    if (!doc) continue;
    const std::int64_t words = figures->second.words;
    const bool isFrozen = frozen.count(id) != 0;
    Cached& cached = cache_[id];
    if (cached.node != doc || cached.words != words || cached.frozen != isFrozen) {
      // bars.size() is the number of entries already made, which is this doc's position in the
      // strip.
      cached = {doc, words, isFrozen, barJson(*project, *doc, words, bars.size(), isFrozen)};
    }
    bars.push_back(cached.json);
  }
  return bars;
}

Json tonesJson(store::ActiveBox& box) {
  const model::ProjectPtr project = box.project();
  const model::Node* root = project ? project->node(project->rootId) : nullptr;
  // Points into the root node, which `project` keeps alive until the function returns.
  const std::map<std::string, std::string>* names =
      root && root->meta && root->meta->labelNames ? &*root->meta->labelNames : nullptr;
  Json tones = Json::array();
  for (const model::Tone& tone : model::kTones) {
    Json t{{"key", std::string(tone.key)},
           {"light", std::string(tone.light)},
           {"dark", std::string(tone.dark)},
           {"messageKey", std::string(tone.messageKey)}};
    if (names) {
      auto name = names->find(std::string(tone.key));
      if (name != names->end()) t["name"] = name->second;
    }
    tones.push_back(std::move(t));
  }
  return tones;
}

// The topic's function shares ownership of `entries`, so the cache lasts from one evaluation to
// the next. `open` is a bare pointer and must outlive the topics; while it has no box, both give
// an empty array.
void defineStripTopic(Topics* topics, OpenBox* open) {
  auto entries = std::make_shared<StripEntries>();
  topics->define("strip", [open, entries] {
    return open->hasBox() ? entries->json(open->box()) : Json::array();
  });
  topics->define("tones",
                 [open] { return open->hasBox() ? tonesJson(open->box()) : Json::array(); });
}

}  // namespace velisk::host
