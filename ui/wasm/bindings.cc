// The editor rules the page applies while the writer types, exported to
// JavaScript with embind. Strings cross as UTF-16 (JavaScript's own code
// units), so every offset is a UTF-16 offset on both sides. Results are plain
// JavaScript objects and arrays.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <string>

#include "editor/french_spacing.h"
#include "editor/italic.h"
#include "editor/text_change.h"
#include "editor/typography.h"
#include "model/markup.h"
#include "model/splice.h"

namespace velisk::editor {
namespace {

using emscripten::val;

val emphasisSpansOf(const std::u16string& text) {
  val spans = val::array();
  for (const model::EmphasisSpan& s : model::emphasisSpans(text)) {
    val span = val::object();
    // Offsets leave as double, JavaScript's own number type, which holds whole numbers exactly up
    // to 2^53.
    span.set("start", static_cast<double>(s.start));
    span.set("end", static_cast<double>(s.end));
    // The marker is a single UTF-16 unit, so it is wrapped in a one-unit string for the page to
    // compare with text.
    span.set("marker", val(std::u16string(1, s.markerOpen)));
    spans.call<void>("push", span);
  }
  return spans;
}

// The names are part of what the page reads. With no default label the compiler can warn about a
// new kind, and until it gets a case that kind reads as "plain".
const char* runKindName(model::EditorRunKind kind) {
  switch (kind) {
    case model::EditorRunKind::kItalic:
      return "italic";
    case model::EditorRunKind::kMarker:
      return "marker";
    case model::EditorRunKind::kPlain:
      break;
  }
  return "plain";
}

val editorRunsOf(const std::u16string& text) {
  val runs = val::array();
  for (const model::EditorRun& r : model::editorRuns(text)) {
    val run = val::object();
    run.set("start", static_cast<double>(r.range.start));
    run.set("end", static_cast<double>(r.range.end));
    run.set("kind", val(runKindName(r.kind)));
    runs.call<void>("push", run);
  }
  return runs;
}

// Shared by typography and italic, so the page handles both results alike: the new text and the
// selection that goes with it.
val editedText(const EditedText& edited) {
  val out = val::object();
  out.set("text", val(edited.text));
  out.set("start", static_cast<double>(edited.selection.start));
  out.set("end", static_cast<double>(edited.selection.end));
  return out;
}

val typography(const std::u16string& text, std::uint32_t typedAt, std::uint32_t caret,
               const std::string& language) {
  return editedText(applyTypography(text, typedAt, caret, language));
}

val italic(const std::u16string& text, std::uint32_t start, std::uint32_t end) {
  return editedText(toggleItalic(text, {start, end}));
}

// Both texts are already known to the page, so the new selection returns alone, without a text
// field. `keepPlace` is passed on unchanged.
val selectionAfter(const std::u16string& before, const std::u16string& after, std::uint32_t start,
                   std::uint32_t end, bool keepPlace) {
  const Selection s = selectionAfterChange(before, after, {start, end}, keepPlace);
  val out = val::object();
  out.set("start", static_cast<double>(s.start));
  out.set("end", static_cast<double>(s.end));
  return out;
}

std::u16string frenchSpacing(const std::u16string& text) { return frenchDisplaySpacing(text); }

// Splices cross as arrays of {at, del, ins}.
model::Splices splicesFrom(const val& list) {
  model::Splices splices;
  // The length is read once and the order of the array is kept.
  const auto n = list["length"].as<std::uint32_t>();
  for (std::uint32_t i = 0; i < n; ++i) {
    const val s = list[i];
    // Each element must carry numeric `at` and `del` and a string `ins`; the fields are converted
    // directly, with no fallback for a missing one.
    splices.push_back(
        {s["at"].as<std::uint32_t>(), s["del"].as<std::uint32_t>(), s["ins"].as<std::u16string>()});
  }
  return splices;
}

// The inverse of splicesFrom, with the same three field names, so a list returned by compose,
// transform or between can be passed straight back in.
val splicesTo(const model::Splices& splices) {
  val list = val::array();
  for (const model::Splice& s : splices) {
    val each = val::object();
    each.set("at", static_cast<double>(s.at));
    each.set("del", static_cast<double>(s.del));
    each.set("ins", val(s.ins));
    list.call<void>("push", each);
  }
  return list;
}

// {text} when the splices apply, {error} (the message) when they do not.
val applySplicesTo(const std::u16string& text, const val& splices) {
  // applySplices edits its argument in place, so it works on a copy. When it fails, the copy is
  // dropped and the page receives the message alone.
  std::u16string out = text;
  const Status status = model::applySplices(out, splicesFrom(splices));
  val result = val::object();
  if (status.isOk()) {
    result.set("text", val(out));
  } else {
    result.set("error", val(status.message()));
  }
  return result;
}

// The order of the arguments matters: `first` is the earlier change and `second` the one that
// follows it.
val compose(const val& first, const val& second) {
  return splicesTo(model::composeSplices(splicesFrom(first), splicesFrom(second)));
}

// JavaScript passes a plain boolean, which is turned into the Tie value here so that the enum need
// not be exported.
val transform(const val& mine, const val& theirs, bool mineFirst) {
  return splicesTo(
      model::transformSplices(splicesFrom(mine), splicesFrom(theirs),
                              mineFirst ? model::Tie::kMineFirst : model::Tie::kTheirsFirst));
}

val between(const std::u16string& before, const std::u16string& after) {
  return splicesTo(model::splicesBetween(before, after));
}

// The quoted strings are the names the page calls, so changing one breaks its callers, while a
// wrapper can be renamed freely. The wrappers have names of their own because functions such as
// applyTypography are already visible in this namespace.
EMSCRIPTEN_BINDINGS(velisk_editor_rules) {
  emscripten::function("emphasisSpans", &emphasisSpansOf);
  emscripten::function("editorRuns", &editorRunsOf);
  emscripten::function("applyTypography", &typography);
  emscripten::function("toggleItalic", &italic);
  emscripten::function("frenchDisplaySpacing", &frenchSpacing);
  emscripten::function("selectionAfterChange", &selectionAfter);
  emscripten::function("applySplices", &applySplicesTo);
  emscripten::function("composeSplices", &compose);
  emscripten::function("transformSplices", &transform);
  emscripten::function("splicesBetween", &between);
}

}  // namespace
}  // namespace velisk::editor
