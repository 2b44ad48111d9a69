// The manuscript strip's layout and the band's drag, exported to JavaScript
// with embind. Bars come as [{words, chapter}] for the layout and as
// [{scene, folders}] for the band.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/strip.h"

namespace velisk::editor {
namespace {

using emscripten::val;

// Anything that is not an array, null and undefined included, counts as length 0, so the loops
// below make no passes over it and never index into it.
std::uint32_t lengthOf(const val& list) {
  return list.isArray() ? list["length"].as<std::uint32_t>() : 0;
}

// A missing or non-string property becomes an empty string, so the conversion runs only on real
// strings.
std::string stringOf(const val& v) { return v.isString() ? v.as<std::string>() : std::string(); }

std::vector<std::string> stringsOf(const val& list) {
  std::vector<std::string> out;
  // A non-string entry is kept as an empty string rather than skipped, so positions still match
  // the JavaScript array.
  for (std::uint32_t i = 0; i < lengthOf(list); ++i) out.push_back(stringOf(list[i]));
  return out;
}

std::vector<StripBar> stripBarsOf(const val& bars) {
  std::vector<StripBar> out;
  for (std::uint32_t i = 0; i < lengthOf(bars); ++i) {
    const val words = bars[i]["words"];
    // JavaScript numbers are doubles, so the count is read as one and the cast drops any fraction:
    // 12.9 becomes 12. A missing or non-number count gives 0, and the bar still keeps its place.
    out.push_back({words.isNumber() ? static_cast<std::int64_t>(words.as<double>()) : 0,
                   stringOf(bars[i]["chapter"])});
  }
  return out;
}

val layout(const val& bars, double stripHeight) {
  const StripLayout laid = layoutStrip(stripBarsOf(bars), stripHeight);
  val places = val::array();
  for (const BarPlace& place : laid.bars) {
    val p = val::object();
    p.set("top", place.top);
    p.set("height", place.height);
    places.call<void>("push", p);
  }
  val out = val::object();
  out.set("bars", places);
  out.set("totalHeight", laid.totalHeight);
  out.set("compressed", laid.compressed);
  return out;
}

// `caret`: the bar holding the caret, or -1 for none.
val dragSelection(const val& bars, std::uint32_t first, std::uint32_t last, bool topEdge,
                  std::uint32_t to, int caret) {
  std::vector<BandBar> band;
  for (std::uint32_t i = 0; i < lengthOf(bars); ++i) {
    band.push_back({stringOf(bars[i]["scene"]), stringsOf(bars[i]["folders"])});
  }
  // No caret is passed on as one past the last index: with 5 bars, -1 becomes 5, which matches no
  // bar.
  const std::size_t caretBar = caret < 0 ? band.size() : static_cast<std::size_t>(caret);
  val out = val::array();
  for (const std::string& id : bandDragSelection(
           band, first, last, topEdge ? BandEdge::kTop : BandEdge::kBottom, to, caretBar)) {
    out.call<void>("push", val(id));
  }
  return out;
}

// The quoted names are what JavaScript calls; they reach the wrappers above, not the editor
// functions of the same names.
EMSCRIPTEN_BINDINGS(velisk_editor_strip) {
  emscripten::function("layoutStrip", &layout);
  emscripten::function("bandDragSelection", &dragSelection);
}

}  // namespace
}  // namespace velisk::editor
