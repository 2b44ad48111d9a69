// node.setMeta, node.confirmSynopsis and node.setGoal: the params read into one metadata patch,
// checked whole before anything is written, then one commit.
#include "host/meta_methods.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "host/params.h"
#include "model/language.h"
#include "model/synopsis.h"
#include "model/tones.h"
#include "model/vocabulary.h"

namespace velisk::host {
namespace {

using model::MetaPatch;
using model::Patch;

// The three methods ask this before they read any param, so a box that can't be written answers
// its own error even when the params are malformed too.
Status requireWritable(store::ActiveBox& box) { return box.requireWritable(); }

// An empty string counts as blank too, since the search then finds nothing.
bool isBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::string trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  // The length counts both ends: for "  ab " first is 2 and the last kept index is 3, so 3 - 2 + 1
  // = 2 characters are taken.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A string field of `meta`: absent leaves it, null or blank deletes it.
// Nothing (std::nullopt) when absent.
Result<Patch<std::string>> textField(const Json& meta, const char* name) {
  // The result has two layers: an empty outer optional means the field was not sent, an outer one
  // holding an empty inner one means delete, and both filled means store this text.
  auto it = meta.find(name);
  if (it == meta.end()) return Patch<std::string>();
  // The typed empty optional matters: a bare std::nullopt would empty the outer layer and read as
  // "not sent".
  if (it->is_null()) return Patch<std::string>(std::optional<std::string>());
  if (!it->is_string()) return Status::invalidArgument(std::string("needs a string ") + name);
  std::string value = it->get<std::string>();
  if (isBlank(value)) return Patch<std::string>(std::optional<std::string>());
  // The text is kept as sent, so " draft " keeps its spaces; only the display values and label
  // names are trimmed.
  return Patch<std::string>(std::move(value));
}

// The free-text and keyed string fields: where each goes in the patch and
// which values it takes (any when no check).
struct TextFieldRule {
  const char* name;
  // A pointer to member, so that one loop in readPatch can fill a different field of the patch for
  // each rule.
  Patch<std::string> MetaPatch::*field;
  // Asked only about text that is to be stored; a deletion passes without it.
  bool (*valid)(std::string_view);
};

bool anyText(std::string_view) { return true; }
bool isTone(std::string_view key) { return model::findTone(key) != nullptr; }
bool isMode(std::string_view mode) { return model::parseBoxMode(mode).has_value(); }

// Both checkFieldNames and readPatch walk this table, so a row added here is accepted and read
// with no other change.
constexpr std::array<TextFieldRule, 5> kTextFields = {{
    {"status", &MetaPatch::status, anyText},
    {"label", &MetaPatch::label, isTone},
    {"author", &MetaPatch::author, anyText},
    {"language", &MetaPatch::language, model::isBookLanguage},
    {"mode", &MetaPatch::mode, isMode},
}};

constexpr std::array<std::string_view, 6> kDisplayNames = {
    "chapterTitles", "sceneTitles", "sceneBreak", "chapterBreak", "font", "chapterFont"};

// "display": {name: value or null}; values are stored trimmed.
Status readDisplay(const Json& meta, MetaPatch& patch) {
  auto it = meta.find("display");
  if (it == meta.end()) return Status::ok();
  if (!it->is_object()) return Status::invalidArgument("needs an object display");
  for (const auto& [name, value] : it->items()) {
    if (std::find(kDisplayNames.begin(), kDisplayNames.end(), name) == kDisplayNames.end()) {
      return Status::invalidArgument("unknown display setting: " + name);
    }
    if (!value.is_null() && !value.is_string()) {
      return Status::invalidArgument("needs a string display." + name);
    }
    // Null and whitespace both become "" here and so an entry holding std::nullopt, while a name
    // that was not sent gets no entry at all.
    std::string text = value.is_string() ? trimmed(value.get<std::string>()) : "";
    patch.display[name] = text.empty() ? std::nullopt : std::optional<std::string>(text);
  }
  return Status::ok();
}

// "includeInCompile": false excludes the node; true or null includes it,
// which is stored as no field at all.
Status readInclusion(const Json& meta, MetaPatch& patch) {
  auto it = meta.find("includeInCompile");
  if (it == meta.end()) return Status::ok();
  if (!it->is_null() && !it->is_boolean()) {
    return Status::invalidArgument("needs a boolean includeInCompile");
  }
  // The type is tested first because get<bool>() throws on null, which is allowed to reach this
  // line.
  bool excluded = it->is_boolean() && !it->get<bool>();
  patch.includeInCompile = excluded ? std::optional<bool>(false) : std::optional<bool>();
  return Status::ok();
}

// "labelNames": {tone: name or null}, merged into the names node `id` has; a
// name is stored trimmed, and an empty one or null removes the tone's name.
Status readLabelNames(const model::Project& project, const std::string& id, const Json& meta,
                      MetaPatch& patch) {
  auto it = meta.find("labelNames");
  if (it == meta.end()) return Status::ok();
  if (!it->is_object()) return Status::invalidArgument("needs an object labelNames");
  // The patch carries the whole map, so it starts from a copy of the names the node has; otherwise
  // tones not mentioned would lose theirs. With names for tones A and B, sending null for A and
  // "Night" for C leaves B and C. An unknown id is no error here and starts from an empty map.
  const model::Node* node = project.node(id);
  std::map<std::string, std::string> names;
  if (node && node->meta && node->meta->labelNames) names = *node->meta->labelNames;
  for (const auto& [tone, value] : it->items()) {
    if (!isTone(tone)) return Status::invalidArgument("not a valid tone: " + tone);
    if (!value.is_null() && !value.is_string()) {
      return Status::invalidArgument("needs a string labelNames." + tone);
    }
    std::string name = value.is_string() ? trimmed(value.get<std::string>()) : "";
    if (name.empty()) {
      names.erase(tone);
    } else {
      names[tone] = name;
    }
  }
  // When the last name is gone the patch gets an empty optional, not an empty map.
  patch.labelNames = names.empty() ? std::optional<std::map<std::string, std::string>>()
                                   : std::optional<std::map<std::string, std::string>>(names);
  return Status::ok();
}

Status checkFieldNames(const Json& meta) {
  for (const auto& [name, value] : meta.items()) {
    // These four have readers of their own outside the table, so their names must be listed by
    // hand or the request is refused.
    bool known = name == "synopsis" || name == "display" || name == "includeInCompile" ||
                 name == "labelNames";
    for (const TextFieldRule& rule : kTextFields) known = known || name == rule.name;
    if (!known) return Status::invalidArgument("unknown meta field: " + name);
  }
  return Status::ok();
}

// The whole patch `meta` asks for on node `id`.
Result<MetaPatch> readPatch(model::ProjectModel& model, const std::string& id, const Json& meta) {
  // Each reader looks up only its own name, so without this check a misspelled field would be
  // ignored and the request would still succeed.
  VELISK_RETURN_IF_ERROR(checkFieldNames(meta));
  MetaPatch patch;
  for (const TextFieldRule& rule : kTextFields) {
    auto field = textField(meta, rule.name);
    if (!field) return field.status();
    // The stars peel off the Result, then "was it sent", then "is there text"; the order keeps the
    // last one from reading an empty optional.
    if (*field && **field && !rule.valid(***field)) {
      return Status::invalidArgument(std::string("not a valid ") + rule.name + ": " + ***field);
    }
    patch.*rule.field = *field;
  }
  auto synopsis = textField(meta, "synopsis");
  if (!synopsis) return synopsis.status();
  // A deleted synopsis arrives as "", and one that was not sent skips the call. It needs the model
  // and the node's id, so it can't be a row of the table.
  if (*synopsis) model::patchSynopsis(patch, model, id, (**synopsis).value_or(""));
  VELISK_RETURN_IF_ERROR(readDisplay(meta, patch));
  VELISK_RETURN_IF_ERROR(readInclusion(meta, patch));
  return patch;
}

Result<Json> setMeta(OpenBox* open, const Json& params) {
  store::ActiveBox& box = open->box();
  VELISK_RETURN_IF_ERROR(requireWritable(box));
  auto id = stringParam(params, "id");
  if (!id) return id.status();
  auto meta = params.find("meta");
  if (meta == params.end() || !meta->is_object()) {
    return Status::invalidArgument("needs an object meta");
  }
  auto patch = readPatch(box.lp(), *id, *meta);
  if (!patch) return patch.status();
  // Label names are read apart from readPatch because merging them needs the project's current
  // state.
  VELISK_RETURN_IF_ERROR(readLabelNames(*box.project(), *id, *meta, *patch));
  // The first write: an error in any field above has already returned, so a request with one bad
  // field changes nothing.
  VELISK_RETURN_IF_ERROR(box.lp().setMeta(*id, *patch));
  // Reached only when the model took the change, as the macro returns on an error.
  box.bump();
  return Json::object();
}

// "still true": the scene's synopsis sealed with its current text.
Result<Json> confirmSynopsis(OpenBox* open, const Json& params) {
  store::ActiveBox& box = open->box();
  VELISK_RETURN_IF_ERROR(requireWritable(box));
  auto id = stringParam(params, "id");
  if (!id) return id.status();
  // The qualifier is needed: it picks the model's function over this one of the same name.
  VELISK_RETURN_IF_ERROR(model::confirmSynopsis(box.lp(), *id));
  box.bump();
  return Json::object();
}

// A goal is a positive number of words; null deletes it.
Result<std::optional<double>> goalParam(const Json& params) {
  // Unlike a field of setMeta, a missing goal is an error, so leaving it out can't be mistaken for
  // deleting it.
  auto it = params.find("goal");
  if (it == params.end()) return Status::invalidArgument("needs a goal (a number or null)");
  if (it->is_null()) return std::optional<double>();
  // is_number comes first because get<double>() throws on a string. 0 and -5 are refused, while a
  // fraction such as 0.5 passes.
  if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() <= 0) {
    return Status::invalidArgument("needs a positive number goal");
  }
  return std::optional<double>(it->get<double>());
}

Result<Json> setGoal(OpenBox* open, const Json& params) {
  store::ActiveBox& box = open->box();
  VELISK_RETURN_IF_ERROR(requireWritable(box));
  auto id = stringParam(params, "id");
  if (!id) return id.status();
  auto goal = goalParam(params);
  if (!goal) return goal.status();
  VELISK_RETURN_IF_ERROR(box.lp().setGoal(*id, *goal));
  box.bump();
  return Json::object();
}

}  // namespace

// Each handler keeps the bare `box` pointer, which must therefore outlive the dispatcher's use,
// and asks it for the active box anew on each request. All three answer {} on success.
void addMetaMethods(Dispatcher& dispatcher, OpenBox* box) {
  dispatcher.add("node.setMeta", [box](const Json& params) { return setMeta(box, params); });
  dispatcher.add("node.confirmSynopsis",
                 [box](const Json& params) { return confirmSynopsis(box, params); });
  dispatcher.add("node.setGoal", [box](const Json& params) { return setGoal(box, params); });
}

}  // namespace velisk::host
