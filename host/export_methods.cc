// The export panel's methods over the open box.
#include "host/export_methods.h"

#include <algorithm>
#include <memory>

#include "export/book_style.h"
#include "export/compile.h"
#include "export/preview.h"
#include "host/params.h"
#include "model/markup.h"

namespace velisk::host {
namespace {

namespace ex = exporter;

Json valueJson(const crdt::Value& value) { return Json::parse(value.toJson(), nullptr, false); }

crdt::Value jsonValue(const Json& j) {
  if (j.is_boolean()) return crdt::Value(j.get<bool>());
  if (j.is_number()) return crdt::Value(j.get<double>());
  if (j.is_string()) return crdt::Value(j.get<std::string>());
  if (j.is_object()) {
    crdt::ValueMap map;
    for (const auto& [k, v] : j.items()) map[k] = jsonValue(v);
    return map;
  }
  return crdt::Value();
}

Json fieldsJson(const ex::ElementFields& fields) {
  ex::BookStyle carrier;
  carrier.elements["x"] = fields;
  crdt::ValueMap stored = ex::bookStyleValue(carrier);
  return valueJson(stored["elements"].asMap().at("x"));
}

Json styleView(const model::Project& project) {
  ex::BookStyle style = ex::readBookStyle(project);
  Json elements = Json::array();
  for (std::string_view name : ex::elementNames()) {
    auto it = style.elements.find(std::string(name));
    ex::ResolvedElement resolved = ex::resolveElement(style, name);
    elements.push_back(
        {{"name", name},
         {"modified", ex::isElementModified(style, name)},
         {"settings", fieldsJson(resolved.fields)},
         {"size", resolved.size},
         {"overrides", it == style.elements.end() ? Json::object() : fieldsJson(it->second)}});
  }
  std::string language = ex::projectLanguage(project);
  const model::Node* root = project.node(project.rootId);
  return Json{
      {"style", valueJson(crdt::Value(ex::bookStyleValue(style)))},
      {"template", style.templateId},
      {"bookFont", style.bookFont},
      {"size", style.size},
      {"modified", ex::isStyleModified(style)},
      {"elements", std::move(elements)},
      {"inUse", ex::elementsInUse(project, language)},
      {"language", language},
      {"declaredLanguage",
       root && root->meta && root->meta->language ? Json(*root->meta->language) : Json(nullptr)}};
}

Result<Json> setStyle(OpenBox* open, const Json& params) {
  store::ActiveBox& box = open->box();
  if (box.detached()) return Status::busy("read-only: a past version is shown");
  const model::ProjectPtr& project = box.project();
  ex::BookStyle style = ex::readBookStyle(*project);
  if (params.contains("template")) {
    auto id = stringParam(params, "template");
    if (!id) return id.status();
    if (!ex::isTemplateId(*id)) return Status::invalidArgument("unknown template: " + *id);
    style = ex::setTemplate(style, *id);
  }
  if (params.contains("bookFont")) {
    auto id = stringParam(params, "bookFont");
    if (!id) return id.status();
    if (!ex::findShippedFont(*id)) return Status::invalidArgument("unknown font: " + *id);
    style = ex::setBookFont(style, *id);
  }
  if (params.contains("size")) {
    if (!params["size"].is_number()) return Status::invalidArgument("needs a number size");
    style = ex::setBookSize(style, params["size"].get<double>());
  }
  if (params.contains("element")) {
    auto element = stringParam(params, "element");
    if (!element) return element.status();
    if (!ex::isElementName(*element))
      return Status::invalidArgument("unknown element: " + *element);
    if (flag(params, "revert")) {
      style = ex::revertElement(style, *element);
    } else if (params.contains("fields") && params["fields"].is_object()) {
      crdt::Value fields = jsonValue(params["fields"]);
      style = ex::setElementFields(style, *element, fields.asMap());
    }
  }
  model::MetaPatch patch;
  patch.bookStyle = std::optional<crdt::ValueMap>(ex::bookStyleValue(style));
  VELISK_RETURN_IF_ERROR(box.lp().setMeta(project->rootId, patch));
  box.bump();
  return styleView(*box.project());
}

// The preset, scope and content of a request.
struct Choice {
  const ex::Preset* preset;
  std::optional<std::string> from;
  std::vector<std::string> selection;
  std::string content = "livre";
};

Result<Choice> choiceParams(const model::Project& project, const Json& params) {
  auto presetId = stringParam(params, "preset");
  if (!presetId) return presetId.status();
  Choice choice{ex::findPreset(*presetId)};
  if (!choice.preset) return Status::notFound("unknown preset: " + *presetId);
  auto from = optionalString(params, "from");
  if (!from) return from.status();
  choice.from = *from;
  if (choice.from) {
    const model::Node* node = project.node(*choice.from);
    if (!node) return Status::notFound("unknown node: " + *choice.from);
    if (node->isDoc()) choice.from = node->parent;  // a scene's chapter
  }
  auto selection = stringList(params, "selection");
  if (!selection) return selection.status();
  choice.selection = *selection;
  auto content = optionalString(params, "content");
  if (!content) return content.status();
  if (*content) choice.content = **content;
  if (choice.content != "livre" && choice.content != "synopsis" && choice.content != "plan") {
    return Status::invalidArgument("unknown content: " + choice.content);
  }
  if (params.contains("selection") && choice.selection.empty()) choice.selection = {"\x01none"};
  return choice;
}

ex::CompileRequest requestOf(const Choice& choice) {
  ex::CompileRequest request;
  request.presetId = std::string(choice.preset->id);
  request.from = choice.from;
  request.selection = choice.selection;
  request.content = choice.selection.empty() ? choice.content : "livre";
  return request;
}

Json identityJson(const ex::BookIdentity& identity) {
  return {{"title", identity.title},
          {"author", identity.author},
          {"language", identity.language},
          {"identifier", identity.identifier}};
}

// What the panel's methods keep between requests: the word counts of the
// box's scenes, recounted only when a text changed.
struct PanelState {
  model::WordCounter words;
};

Result<Json> issues(OpenBox* open, PanelState& state, const Json& params) {
  const model::ProjectPtr project = open->box().project();
  auto choice = choiceParams(*project, params);
  if (!choice) return choice.status();
  ex::CompileRequest request = requestOf(*choice);
  request.words = &state.words;
  Result<ex::CompiledBook> book = ex::compileBook(*project, request);
  if (!book) return book.status();
  Json list = Json::array();
  for (const ex::ExportIssue& issue : book->issues) {
    list.push_back({{"code", issue.code}, {"where", issue.where}, {"severity", issue.severity}});
  }
  auto writingFont = optionalString(params, "writingFont");
  std::optional<ex::FontNote> note =
      ex::fontTravelNote(ex::readBookStyle(*project), *choice->preset,
                         writingFont && *writingFont ? **writingFont : "");
  Json noteJson = nullptr;
  if (note) noteJson = {{"key", note->key}, {"values", note->values}};
  return Json{{"identity", identityJson(book->identity)},
              {"issues", std::move(list)},
              {"chapters", book->chapters.size()},
              {"words", book->words},
              {"fontNote", std::move(noteJson)}};
}

Result<Json> preview(OpenBox* open, const Json& params) {
  const model::ProjectPtr project = open->box().project();
  auto choice = choiceParams(*project, params);
  if (!choice) return choice.status();
  const ex::Preset& preset = *choice->preset;
  ex::CompileRequest request = requestOf(*choice);
  if (preset.format == "markdown") {
    Result<ex::CompiledBook> book = ex::compileBook(*project, request);
    if (!book) return book.status();
    return Json{{"kind", "text"}, {"text", ex::markdownText(book->blocks)}};
  }
  ex::BookStyle style = ex::styleForPreset(ex::readBookStyle(*project), preset);
  std::string language = ex::projectLanguage(*project);
  ex::ChapterOptions options;
  options.from = choice->from;
  options.synopsis = request.content == "synopsis";
  if (!choice->selection.empty()) {
    options.blocks = ex::compileSelection(*project, choice->selection, preset);
  } else if (request.content == "plan") {
    options.blocks = ex::compileOutline(*project, choice->from);
  }
  int index = params.contains("index") && params["index"].is_number_integer()
                  ? params["index"].get<int>()
                  : -1;
  if (index < 0) {
    auto node = optionalString(params, "node");
    index = node && *node && !options.blocks
                ? ex::chapterIndexOf(*project, preset, **node, choice->from)
                : 0;
  }
  ex::ChapterPreview shown = ex::previewChapter(*project, preset, style, language, index, options);
  ex::PreviewOptions look;
  auto target = optionalString(params, "target");
  std::string targetName = target && *target ? **target
                                             : (preset.format == "epub"   ? "epub"
                                                : preset.format == "docx" ? "docx"
                                                                          : "print");
  if (targetName != "epub" && targetName != "print" && targetName != "docx") {
    return Status::invalidArgument("unknown target: " + targetName);
  }
  look.target = targetName;
  if (params.contains("scale") && params["scale"].is_number())
    look.scale = params["scale"].get<double>();
  return Json{{"kind", "book"},
              {"html", ex::previewPageHtml(shown.chapter, style, language, look)},
              // The page's policy refuses inline styles in a frame: the view
              // sets the body and adopts the style sheet itself.
              {"body", ex::previewBodyHtml(shown.chapter, style, language)},
              {"css", ex::previewCss(style, look)},
              {"language", language},
              {"index", shown.index},
              {"count", shown.count},
              {"target", targetName}};
}

Json presetsJson() {
  Json list = Json::array();
  for (const ex::Preset& p : ex::presets()) {
    list.push_back({{"id", p.id},
                    {"labelKey", p.labelKey},
                    {"format", p.format},
                    {"destination", p.destination},
                    {"titlePage", p.titlePage},
                    {"lossNoteKey", p.lossNoteKey}});
  }
  Json fonts = Json::array();
  for (const ex::ShippedFont& f : ex::shippedFonts()) {
    fonts.push_back({{"id", f.id}, {"family", f.family}, {"category", f.category}});
  }
  return Json{{"presets", std::move(list)},
              {"common", {"manuscript-md", "manuscript-docx", "manuscript-standard-docx"}},
              {"templates", ex::templateIds()},
              {"elements", ex::elementNames()},
              {"fonts", std::move(fonts)}};
}

}  // namespace

void addExportMethods(Dispatcher& dispatcher, OpenBox* open) {
  dispatcher.add("export.presets", [](const Json&) -> Result<Json> { return presetsJson(); });
  dispatcher.add("export.style",
                 [open](const Json&) -> Result<Json> { return styleView(*open->box().project()); });
  dispatcher.add("export.style.set", [open](const Json& params) { return setStyle(open, params); });
  auto state = std::make_shared<PanelState>();
  dispatcher.add("export.issues",
                 [open, state](const Json& params) { return issues(open, *state, params); });
  dispatcher.add("export.preview", [open](const Json& params) { return preview(open, params); });
}

}  // namespace velisk::host
