// The outline's methods over the open box.
#include "host/outline_methods.h"

#include "host/params.h"
#include "model/markup.h"
#include "outline/outline.h"

namespace velisk::host {
namespace {

// The filter param: absent or null keeps everything.
Result<outline::SceneFilter> filterParam(const Json& params) {
  // Only a filter that is present and not null is read as a list; another type, such as a plain
  // string, comes back as the error of stringList.
  auto found = params.find("filter");
  if (found == params.end() || found->is_null()) return outline::SceneFilter();
  auto ids = stringList(params, "filter");
  if (!ids) return ids.status();
  return outline::SceneFilter(std::move(*ids));
}

// Some keys are left out rather than sent empty: "untitled" appears only when true, "status" only
// when not blank, and "include" only for scenes. A reader must treat a missing key as that case.
Json rowJson(const outline::ColumnRow& row) {
  Json json{{"id", row.id},
            {"kind", row.folder ? "folder" : "doc"},
            {"title", row.title},
            {"depth", row.depth},
            {"words", row.words}};
  if (row.untitled) json["untitled"] = true;
  if (!row.status.empty()) json["status"] = row.status;
  if (!row.folder) json["include"] = row.included;
  return json;
}

// Chapters carry only kind, id, title and depth; text, source and state are added for scenes. An
// empty display title is sent as it is, with "untitled" beside it.
Json entryJson(const outline::SequenceEntry& e) {
  Json json{{"kind", e.entry.chapter ? "chapter" : "scene"},
            {"id", e.entry.id},
            {"title", e.displayTitle},
            {"depth", e.entry.depth}};
  if (e.displayTitle.empty()) json["untitled"] = true;
  if (!e.entry.chapter) {
    json["text"] = model::utf16ToUtf8(e.entry.summary.text);
    json["source"] = std::string(model::summarySourceName(e.entry.summary.source));
    json["state"] = e.state;
  }
  return json;
}

}  // namespace

// The methods keep the raw pointer, so open must outlive the dispatcher's use of them. Each call
// asks open for its box again instead of keeping a reference from registration.
void addOutlineMethods(Dispatcher& dispatcher, OpenBox* open) {
  dispatcher.add("outline.rows", [open](const Json& params) -> Result<Json> {
    // The filter is checked before the box is asked for, so a bad parameter is answered without
    // touching it.
    auto filter = filterParam(params);
    if (!filter) return filter.status();
    store::ActiveBox& box = open->box();
    Json rows = Json::array();
    for (const outline::ColumnRow& row :
         outline::columnRows(*box.project(), *box.derived(), *filter))
      rows.push_back(rowJson(row));
    return Json{{"rows", std::move(rows)}};
  });
  dispatcher.add("outline.entries", [open](const Json& params) -> Result<Json> {
    auto filter = filterParam(params);
    if (!filter) return filter.status();
    const outline::Sequence sequence =
        outline::sequence(*open->box().project(), *filter, flag(params, "onlyChanged"));
    Json entries = Json::array();
    for (const outline::SequenceEntry& e : sequence.entries) entries.push_back(entryJson(e));
    // The count of changed scenes comes from the sequence itself and is sent beside the entries,
    // so the caller need not count states.
    return Json{{"entries", std::move(entries)}, {"changed", sequence.changed}};
  });
}

}  // namespace velisk::host
