// Shipped fonts for the print: fontconfig reads files, so the bytes go to a
// folder only this process uses, removed when the print is done.
#include "print_fonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace velisk::exporter::print {
namespace {

// Writes the font faces to a new temporary folder, adds them to a fontconfig configuration of
// their own and ties that to a Pango font map. The files are opened by path, so they stay until
// the destructor has released the map. When the folder cannot be made, the map is still created
// with the system's fonts.
std::string temporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velisk-print-XXXXXX";
  // mkdtemp fills in the X's in place and creates the folder for this user alone.
  if (!mkdtemp(pattern.data())) return "";
  return pattern;
}

}  // namespace

PrintFonts::PrintFonts(const std::vector<std::string>& fontIds, const FontFileReader& read) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (read) folder_ = temporaryFolder();
  for (const std::string& id : fontIds) {
    if (folder_.empty()) break;
    for (const char* face : {"400-normal", "700-normal", "400-italic", "700-italic"}) {
      std::optional<std::string> bytes = read("fonts/" + id + "/latin-" + face + ".ttf");
      if (!bytes) continue;
      std::string path = folder_ + "/" + id + "-" + face + ".ttf";
      // The stream is a temporary, closed at the end of this statement, so the file is complete
      // before fontconfig scans it.
      std::ofstream(path, std::ios::binary) << *bytes;
      files_.push_back(path);
      if (config) FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()));
    }
  }
  // The FreeType backend is asked for by name because only a fontconfig-based map can take the
  // configuration.
  map_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (map_ && config && PANGO_IS_FC_FONT_MAP(map_))
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_), config);
  // Drops this constructor's own reference; the map holds another.
  if (config) FcConfigDestroy(config);
}

PrintFonts::~PrintFonts() {
  if (map_) g_object_unref(map_);
  std::error_code ignored;
  for (const std::string& file : files_) std::filesystem::remove(file, ignored);
  // The folder goes last, since remove only deletes an empty one. Errors are ignored because a
  // destructor must not throw.
  if (!folder_.empty()) std::filesystem::remove(folder_, ignored);
}

}  // namespace velisk::exporter::print
