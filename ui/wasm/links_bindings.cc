// The links bar of a scene: its tags and the scenes that link to it, read by
// the core's markup rules over the whole box, exported with embind.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/markup_refs.h"

namespace velisk::editor {
namespace {

using emscripten::val;

struct Doc {
  std::string id;
  std::string title;
  std::u16string content;
};

// The docs of `project` in tree order: the Manuscript, the Inbox, the Trash,
// each depth first.
void collectDocs(const val& nodes, const std::string& id, std::vector<Doc>& out, int depth) {
  const val node = nodes[id];
  if (node.isUndefined() || node.isNull() || depth > 1000) return;
  if (node["kind"].isString() && node["kind"].as<std::string>() == "doc") {
    const val title = node["title"];
    const val content = node["content"];
    out.push_back({id, title.isString() ? title.as<std::string>() : "",
                   content.isString() ? content.as<std::u16string>() : u""});
    return;
  }
  const val children = node["children"];
  if (!children.isArray()) return;
  const auto n = children["length"].as<std::uint32_t>();
  for (std::uint32_t i = 0; i < n; ++i) {
    if (children[i].isString()) collectDocs(nodes, children[i].as<std::string>(), out, depth + 1);
  }
}

val stringsTo(const std::vector<std::string>& strings) {
  val list = val::array();
  for (const std::string& s : strings) list.call<void>("push", val(s));
  return list;
}

// {tags, citedBy}: the doc's tags (without "#") and the ids of the docs
// linking to it, in tree order.
val sceneLinks(const val& project, const std::string& doc) {
  std::vector<Doc> docs;
  for (const char* root : {"rootId", "inboxId", "trashId"}) {
    if (project[root].isString())
      collectDocs(project["nodes"], project[root].as<std::string>(), docs, 0);
  }
  std::vector<model::DocText> texts;
  texts.reserve(docs.size());
  for (const Doc& d : docs) texts.push_back({d.id, d.title, d.content});
  const model::LinkIndex index = model::linkIndex(texts);
  val tags = val::array();
  if (const auto it = index.tagsByDoc.find(doc); it != index.tagsByDoc.end()) {
    for (const std::u16string& tag : it->second) tags.call<void>("push", val(tag));
  }
  const auto cited = index.backlinks.find(doc);
  val out = val::object();
  out.set("tags", tags);
  out.set("citedBy", cited != index.backlinks.end() ? stringsTo(cited->second) : val::array());
  return out;
}

EMSCRIPTEN_BINDINGS(velisk_editor_links) { emscripten::function("sceneLinks", &sceneLinks); }

}  // namespace
}  // namespace velisk::editor
