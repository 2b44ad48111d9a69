// The binder state in the protocol's form. Optional members are left out when
// absent, so a row of a plain scene is a handful of short members.
#include "binder/binder.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace velisk::binder {
namespace {

using nlohmann::json;

// Indexed by the section number that sectionRows and marksOf also take: 0, 1, 2. The three must
// keep the same order, or rows go out under another section's name.
constexpr const char* kSectionNames[] = {"manuscript", "inbox", "trash"};

void putTitle(json& out, const std::string& title, bool untitled) {
  out["title"] = title;
  if (untitled) out["untitled"] = true;
}

json rowJson(const Entry& entry, const Marks* marks) {
  json row = json::object();
  row["id"] = entry.id;
  row["kind"] = entry.kind == model::NodeKind::kFolder ? "folder" : "doc";
  putTitle(row, entry.title, entry.untitled);
  row["level"] = entry.level;
  // Tests the optional and not the number, so a doc with no words still sends "words": 0, while a
  // folder sends no member at all.
  if (entry.words) row["words"] = *entry.words;
  if (entry.sceneNumber) row["sceneNumber"] = *entry.sceneNumber;
  if (entry.capturedAt) row["capturedAt"] = *entry.capturedAt;
  // Null outside the Manuscript, which leaves out both "marks" and "current". A Manuscript row
  // without markers still gets an empty "marks" array.
  if (marks) {
    json names = json::array();
    for (std::string_view name : marks->names()) names.push_back(name);
    row["marks"] = std::move(names);
    if (marks->currentLocation()) row["current"] = true;
  }
  return row;
}

const Entries& sectionRows(const BinderState& state, int section) {
  if (section == 0) return *state.manuscript;
  return section == 1 ? *state.inbox : *state.trash;
}

// Relies on `marks` holding one element per Manuscript row in the same order, since the row's
// index is used unchecked.
const Marks* marksOf(const BinderState& state, int section, std::size_t index) {
  return section == 0 ? &(*state.marks)[index] : nullptr;
}

}  // namespace

json toJson(const BinderState& state) {
  json out = json::object();
  json head = json::object();
  putTitle(head, state.head.title, state.head.untitled);
  out["head"] = std::move(head);
  for (int section = 0; section < 3; ++section) {
    const Entries& rows = sectionRows(state, section);
    json list = json::array();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      list.push_back(rowJson(*rows[i], marksOf(state, section, i)));
    }
    out[kSectionNames[section]] = std::move(list);
  }
  return out;
}

json rowsJson(const BinderState& state, const std::vector<std::string>& ids) {
  // The views point into `ids`, which must stay unchanged during the call. Repeated ids collapse
  // here, so wanted.size() counts distinct ids.
  std::unordered_set<std::string_view> wanted(ids.begin(), ids.end());
  json list = json::array();
  for (int section = 0; section < 3; ++section) {
    const Entries& rows = sectionRows(state, section);
    // Stops once there is a row for each distinct id: for {a, a, b} after two rows. An id the
    // state does not hold keeps the count short, so the scan runs through all sections. The result
    // follows section and row order, not the order of `ids`.
    for (std::size_t i = 0; i < rows.size() && list.size() < wanted.size(); ++i) {
      if (!wanted.contains(rows[i]->id)) continue;
      json row = rowJson(*rows[i], marksOf(state, section, i));
      row["section"] = kSectionNames[section];
      list.push_back(std::move(row));
    }
  }
  return list;
}

}  // namespace velisk::binder
