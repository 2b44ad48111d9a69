// The JSON form of a compiled book: what `velisk compile --json` prints and
// what the golden tests compare.
#include <nlohmann/json.hpp>

#include "compile_walk.h"

namespace velisk::exporter {
namespace {

using Json = nlohmann::ordered_json;

Json valueJson(const crdt::Value& value) { return Json::parse(value.toJson(), nullptr, false); }

Json blockJson(const Block& b) {
  Json j;
  j["kind"] = blockKindName(b.kind);
  if (b.kind == BlockKind::kHeading) j["level"] = b.level;
  j["text"] = internal::u8(b.text);
  if (b.role) j["role"] = *b.role;
  if (b.ia) j["ia"] = valueJson(crdt::Value(*b.ia));
  j["source"] = b.source;
  return j;
}

Json blocksJson(const std::vector<Block>& blocks) {
  Json list = Json::array();
  for (const Block& b : blocks) list.push_back(blockJson(b));
  return list;
}

Json chapterJson(const Chapter& c) {
  Json j;
  j["title"] = c.title;
  j["label"] = c.label ? Json(*c.label) : Json(nullptr);
  j["hideTitle"] = c.hideTitle;
  if (!c.lead.empty()) j["lead"] = c.lead;
  j["source"] = c.source;
  j["blocks"] = blocksJson(c.blocks);
  if (c.notes) {
    Json notes;
    Json appels = Json::object();
    for (const auto& [id, n] : c.notes->appels) appels[id] = n;
    notes["appels"] = appels;
    Json textes = Json::array();
    for (const auto& t : c.notes->textes) textes.push_back(internal::u8(t));
    notes["textes"] = textes;
    notes["numbers"] = c.notes->numbers;
    j["notes"] = notes;
  }
  return j;
}

}  // namespace

std::string compiledBookJson(const CompiledBook& book) {
  Json j;
  j["preset"] = book.preset ? std::string(book.preset->id) : "";
  j["identity"] = {{"title", book.identity.title},
                   {"author", book.identity.author},
                   {"language", book.identity.language},
                   {"identifier", book.identity.identifier}};
  j["words"] = book.words;
  if (!book.titlePage.empty()) j["titlePage"] = blocksJson(book.titlePage);
  Json chapters = Json::array();
  for (const Chapter& c : book.chapters) chapters.push_back(chapterJson(c));
  j["chapters"] = chapters;
  Json notes = Json::array();
  for (const auto& t : book.notes) notes.push_back(internal::u8(t));
  j["notes"] = notes;
  Json issues = Json::array();
  for (const ExportIssue& i : book.issues) {
    issues.push_back({{"code", i.code}, {"where", i.where}, {"severity", i.severity}});
  }
  j["issues"] = issues;
  j["blocks"] = blocksJson(book.blocks);
  return j.dump(2);
}

}  // namespace velisk::exporter
