// Fuzz target: any stored book style (JSON text) reads as a valid record that
// reads back unchanged, and every element resolves; edits with the same
// fields never break the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "compile_walk.h"
#include "export/book_style.h"

namespace ex = velisk::exporter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<velisk::crdt::Value> stored = ex::internal::parseJsonValue(text);
  if (!stored) return 0;
  ex::BookStyle style = ex::validateBookStyle(*stored);
  if (!(ex::validateBookStyle(velisk::crdt::Value(ex::bookStyleValue(style))) == style))
    std::abort();
  for (std::string_view element : ex::elementNames()) {
    ex::ResolvedElement resolved = ex::resolveElement(style, element);
    if (!ex::findShippedFont(resolved.font)) std::abort();
    if (stored->isMap()) {
      ex::BookStyle edited = ex::setElementFields(style, element, stored->asMap());
      if (!(ex::validateBookStyle(velisk::crdt::Value(ex::bookStyleValue(edited))) == edited))
        std::abort();
    }
  }
  (void)ex::fontFaceRules(style, "/fonts/");
  return 0;
}
