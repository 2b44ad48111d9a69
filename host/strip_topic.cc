// The "strip" topic: one entry per Manuscript doc, from the derived view.
#include "host/strip_topic.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/tones.h"

namespace velisk::host {
namespace {

const model::Tone& toneOf(const model::Node& doc, std::size_t position) {
  if (doc.meta && doc.meta->label) {
    if (const model::Tone* tone = model::findTone(*doc.meta->label)) return *tone;
  }
  return model::kTones[position % model::kTones.size()];
}

// The doc's folders from its root down to its parent.
std::vector<std::string> foldersOf(const model::Project& project, const model::Node& doc) {
  std::vector<std::string> folders;
  for (const model::Node* n = doc.parent ? project.node(*doc.parent) : nullptr; n;
       n = n->parent ? project.node(*n->parent) : nullptr) {
    folders.push_back(n->id);
  }
  std::reverse(folders.begin(), folders.end());
  return folders;
}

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

Json stripJson(store::ActiveBox& box) {
  Json bars = Json::array();
  const store::DerivedViewPtr& view = box.derived();
  const model::ProjectPtr project = box.project();
  if (!view || !view->docOrder || !project) return bars;
  const std::set<std::string> frozen = box.lp().frozenDocIds();
  for (const std::string& id : *view->docOrder) {
    auto figures = view->docs.find(id);
    if (figures == view->docs.end() || figures->second.section != store::Section::kManuscript) {
      continue;
    }
    const model::Node* doc = project->node(id);
    if (!doc) continue;
    bars.push_back(
        barJson(*project, *doc, figures->second.words, bars.size(), frozen.count(id) != 0));
  }
  return bars;
}

Json tonesJson(store::ActiveBox& box) {
  const model::ProjectPtr project = box.project();
  const model::Node* root = project ? project->node(project->rootId) : nullptr;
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

void defineStripTopic(Topics* topics, OpenBox* open) {
  topics->define("strip",
                 [open] { return open->hasBox() ? stripJson(open->box()) : Json::array(); });
  topics->define("tones",
                 [open] { return open->hasBox() ? tonesJson(open->box()) : Json::array(); });
}

}  // namespace velisk::host
