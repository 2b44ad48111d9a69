// The embedded table: lookup, decompression, and what this build embeds.
#include "host/assets.h"

#include <gtest/gtest.h>

namespace velisk::host {
namespace {

// Checks the table built into this binary as a whole, then the decoder's refusals and the content
// types. The order of the paths matters most, since findAsset's binary search relies on it. The
// later tests use the real "/index.html" entry or small values made by hand.
TEST(EmbeddedAssets, TableHoldsTheInterfaceSortedAndDecodable) {
  std::span<const EmbeddedAsset> table = embeddedAssets();
  ASSERT_FALSE(table.empty());
  // Strictly less, so a duplicate path fails as well.
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].path, table[i].path);
  for (const EmbeddedAsset& asset : table) {
    Result<std::string> bytes = decompressAsset(asset);
    ASSERT_TRUE(bytes) << asset.path;
    EXPECT_EQ(bytes->size(), asset.size);
    // Small files can grow when compressed; 16 bytes of growth are tolerated.
    EXPECT_LT(asset.compressed.size(), asset.size + 16) << asset.path;
  }
  const EmbeddedAsset* page = findAsset(table, "/index.html");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->contentType, "text/html; charset=utf-8");
  EXPECT_NE(decompressAsset(*page)->find("/assets/main.js"), std::string::npos);
  EXPECT_NE(findAsset(table, "/assets/main.js"), nullptr);
  // The search for "/index.htm" can land on its neighbour "/index.html", which the equality test
  // must then reject. The leading slash is part of the path.
  EXPECT_EQ(findAsset(table, "/index.htm"), nullptr);
  EXPECT_EQ(findAsset(table, "index.html"), nullptr);
}

TEST(EmbeddedAssets, CorruptStreamIsReported) {
  const std::uint8_t garbage[] = {0xff, 0xff, 0xff};
  EXPECT_FALSE(decompressAsset({"/x", "text/plain", garbage, 10}));
  // A stream that decodes to a different size than announced.
  const EmbeddedAsset* page = findAsset(embeddedAssets(), "/index.html");
  ASSERT_NE(page, nullptr);
  EmbeddedAsset shorter = *page;
  // The buffer has one spare byte, so it now fits the real content exactly: decoding succeeds and
  // only the size comparison can refuse it.
  shorter.size -= 1;
  EXPECT_FALSE(decompressAsset(shorter));
}

TEST(EmbeddedAssets, ContentTypesByExtension) {
  // The paths without an extension include one whose directory has a dot.
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/main.js", "text/javascript; charset=utf-8"},
      {"/assets/style.css", "text/css; charset=utf-8"},
      {"/fonts/lora/latin-400-normal.woff2", "font/woff2"},
      {"/fonts/lora/OFL.txt", "text/plain; charset=utf-8"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/assets/x.wasm", "application/wasm"},
      {"/noext", "application/octet-stream"},
      {"/dir.d/noext", "application/octet-stream"},
  };
  for (const auto& [path, type] : kCases) EXPECT_EQ(contentTypeForPath(path), type) << path;
}

}  // namespace
}  // namespace velisk::host
