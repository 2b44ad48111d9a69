// Stored keys of a node's data map and their types.
#include "node_data.h"

#include "json_value.h"

namespace velisk::model {
namespace {

constexpr std::string_view kDisplayPrefix = "meta.display.";

// The pointer leads into `data` itself, so it must not outlive the map or a change to that entry;
// nullptr means the key is missing.
const crdt::Value* find(const crdt::ValueMap& data, const std::string& key) {
  auto it = data.find(key);
  return it == data.end() ? nullptr : &it->second;
}

// Leaves `field` untouched when the key is missing or holds another type, so a badly typed value
// reads like an absent one.
void readString(const crdt::ValueMap& data, const char* key, std::optional<std::string>& field) {
  const crdt::Value* v = find(data, key);
  if (v && v->isString()) field = v->asString();
}

// Some fields are stored as a string that holds JSON, not as a native list or map. The caller
// still has to check the shape of the parsed value.
std::optional<crdt::Value> readJsonText(const crdt::ValueMap& data, const char* key) {
  const crdt::Value* v = find(data, key);
  if (!v || !v->isString()) return std::nullopt;
  return parseJsonValue(v->asString());
}

// A patch has three states: an empty outer optional leaves the stored key alone, an empty inner
// one removes the key, and a full one sets it. Mixing up the two empty states would erase fields
// the caller never mentioned.
template <typename T>
Status applyField(crdt::MapRef& data, const char* key, const Patch<T>& patch) {
  if (!patch) return Status::ok();
  if (!*patch) return data.remove(key);
  return data.set(key, crdt::Value(**patch));
}

// Stores the patched value as JSON text; `toValue` turns the field into a Value.
template <typename T, typename ToValue>
Status applyJsonField(crdt::MapRef& data, const char* key, const Patch<T>& patch, ToValue toValue) {
  if (!patch) return Status::ok();
  if (!*patch) return data.remove(key);
  return data.set(key, crdt::Value(toValue(**patch).toJson()));
}

crdt::Value labelNamesValue(const std::map<std::string, std::string>& names) {
  crdt::ValueMap map;
  for (const auto& [tone, name] : names) map.emplace(tone, crdt::Value(name));
  return crdt::Value(std::move(map));
}

}  // namespace

// Only the exact string "doc" makes a doc; a missing, badly typed or unknown kind reads as a
// folder.
NodeKind readKind(const crdt::ValueMap& data) {
  const crdt::Value* v = find(data, "kind");
  return v && v->isString() && v->asString() == "doc" ? NodeKind::kDoc : NodeKind::kFolder;
}

std::string readTitle(const crdt::ValueMap& data) {
  const crdt::Value* v = find(data, "title");
  return v && v->isString() ? v->asString() : std::string();
}

std::optional<double> readGoal(const crdt::ValueMap& data) {
  const crdt::Value* v = find(data, "goal");
  if (v && v->isNumber()) return v->asNumber();
  return std::nullopt;
}

// The presence of either key is enough, whatever its value: even a stored false hides the node.
bool isHidden(const crdt::ValueMap& data) {
  return data.count("absorbedInto") > 0 || data.count("purged") > 0;
}

std::optional<NodeMeta> readMeta(const crdt::ValueMap& data) {
  NodeMeta meta;
  readString(data, "meta.synopsis", meta.synopsis);
  readString(data, "meta.synopsisSeal", meta.synopsisSeal);
  readString(data, "meta.synopsis_ia", meta.synopsisIA);
  readString(data, "meta.status", meta.status);
  readString(data, "meta.label", meta.label);
  readString(data, "meta.sectionType", meta.sectionType);
  if (const crdt::Value* v = find(data, "meta.includeInCompile"); v && v->isBool()) {
    meta.includeInCompile = v->asBool();
  }
  readString(data, "meta.goalKind", meta.goalKind);
  readString(data, "meta.deadline", meta.deadline);
  readString(data, "meta.sceneNumber", meta.sceneNumber);
  readString(data, "meta.language", meta.language);
  readString(data, "meta.mode", meta.mode);
  readString(data, "meta.author", meta.author);
  readString(data, "meta.role", meta.role);
  if (const crdt::Value* v = find(data, "meta.capturedAt"); v && v->isNumber()) {
    meta.capturedAt = v->asNumber();
  }
  // A text that parses to the wrong shape is dropped, for example a JSON map under
  // "meta.keywords".
  if (auto v = readJsonText(data, "meta.keywords"); v && v->isList()) meta.keywords = v->asList();
  if (auto v = readJsonText(data, "meta.bookStyle"); v && v->isMap()) meta.bookStyle = v->asMap();
  if (auto v = readJsonText(data, "meta.labelNames"); v && v->isMap()) {
    std::map<std::string, std::string> names;
    for (const auto& [tone, name] : v->asMap()) {
      // Drops single names that are not strings and keeps the others. If none is left, labelNames
      // is still set, to an empty map.
      if (name.isString()) names.emplace(tone, name.asString());
    }
    meta.labelNames = std::move(names);
  }
  // The map is sorted, so all keys with the prefix stand together: start at the first one and stop
  // at the first key without it. "meta.display.font" is stored in the result as "font".
  for (auto it = data.lower_bound(std::string(kDisplayPrefix));
       it != data.end() && it->first.compare(0, kDisplayPrefix.size(), kDisplayPrefix) == 0; ++it) {
    if (!it->second.isString()) continue;
    // Created at the first usable setting, so that display stays unset when there is none.
    if (!meta.display) meta.display.emplace();
    meta.display->emplace(it->first.substr(kDisplayPrefix.size()), it->second.asString());
  }
  if (meta.empty()) return std::nullopt;
  return meta;
}

MetaPatch patchFromMeta(const NodeMeta& m) {
  auto set = [](const auto& field) {
    using T = typename std::decay_t<decltype(field)>::value_type;
    // Wrapping the whole optional gives "set this value". An unset field becomes the empty outer
    // state, "leave alone", and not a removal, so applying this patch to a node that already has
    // metadata does not clear its other fields.
    return field ? Patch<T>(field) : Patch<T>();
  };
  MetaPatch p;
  p.synopsis = set(m.synopsis);
  p.synopsisSeal = set(m.synopsisSeal);
  p.synopsisIA = set(m.synopsisIA);
  p.status = set(m.status);
  p.label = set(m.label);
  p.sectionType = set(m.sectionType);
  p.includeInCompile = set(m.includeInCompile);
  p.goalKind = set(m.goalKind);
  p.deadline = set(m.deadline);
  p.sceneNumber = set(m.sceneNumber);
  p.language = set(m.language);
  p.mode = set(m.mode);
  p.author = set(m.author);
  p.role = set(m.role);
  p.capturedAt = set(m.capturedAt);
  p.keywords = set(m.keywords);
  p.bookStyle = set(m.bookStyle);
  p.labelNames = set(m.labelNames);
  if (m.display) {
    for (const auto& [name, value] : *m.display) p.display[name] = value;
  }
  return p;
}

// Fields are written one by one and the first error ends the call. The fields before it are then
// already pending in the document, and the commit is left to the caller. The keys must stay the
// same as those in readMeta, or a written field would not be read back.
Status writeMeta(crdt::MapRef data, const MetaPatch& p) {
  VELISK_RETURN_IF_ERROR(applyField(data, "meta.synopsis", p.synopsis));
  VELISK_RETURN_IF_ERROR(applyField(data, "meta.synopsisSeal", p.synopsisSeal));
  VELISK_RETURN_IF_ERROR(applyField(data, "meta.synopsis_ia", p.synopsisIA));
  VELISK_RETURN_IF_ERROR(applyField(data, "meta.status", p.status));
  VELISK_RETURN_IF_ERROR(applyField(data, "meta.label", p.label));
  VELISK_RETURN_IF_ERROR(applyField(data, "meta.sectionType", p.sectionType));
  VELISK_RETURN_IF_ERROR(applyField(data, "meta.includeInCompile", p.includeInCompile));
  VELISK_RETURN_IF_ERROR(applyField(data, "meta.goalKind", p.goalKind));
  VELISK_RETURN_IF_ERROR(applyField(data, "meta.deadline", p.deadline));
  VELISK_RETURN_IF_ERROR(applyField(data, "meta.sceneNumber", p.sceneNumber));
  VELISK_RETURN_IF_ERROR(applyField(data, "meta.language", p.language));
  VELISK_RETURN_IF_ERROR(applyField(data, "meta.mode", p.mode));
  VELISK_RETURN_IF_ERROR(applyField(data, "meta.author", p.author));
  VELISK_RETURN_IF_ERROR(applyField(data, "meta.role", p.role));
  VELISK_RETURN_IF_ERROR(applyField(data, "meta.capturedAt", p.capturedAt));
  auto asValue = [](const auto& v) { return crdt::Value(v); };
  // These three go through JSON text, the form that readJsonText expects.
  VELISK_RETURN_IF_ERROR(applyJsonField(data, "meta.keywords", p.keywords, asValue));
  VELISK_RETURN_IF_ERROR(applyJsonField(data, "meta.bookStyle", p.bookStyle, asValue));
  VELISK_RETURN_IF_ERROR(applyJsonField(data, "meta.labelNames", p.labelNames, labelNamesValue));
  for (const auto& [name, value] : p.display) {
    std::string key = std::string(kDisplayPrefix) + name;
    // A display entry has two states only, set or remove; a setting that is to stay as it is must
    // be absent from the patch.
    VELISK_RETURN_IF_ERROR(value ? data.set(key, crdt::Value(*value)) : data.remove(key));
  }
  return Status::ok();
}

}  // namespace velisk::model
