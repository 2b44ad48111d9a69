// The shipped fonts a print uses, handed to fontconfig from a private
// temporary folder, and the Pango font map that sees them beside the
// system's fonts.
#pragma once

#include <pango/pango.h>

#include <string>
#include <vector>

#include "export/fonts.h"

namespace velisk::exporter::print {

class PrintFonts {
 public:
  // Writes the TrueType files of `fontIds` (400 and 700, upright and
  // italic) that `read` gives to a temporary folder, so that italics and
  // bold are the fonts' own faces; a face that cannot be read is made up
  // by Pango from another, a font that cannot be read falls back to the
  // system's.
  PrintFonts(const std::vector<std::string>& fontIds, const FontFileReader& read);
  ~PrintFonts();
  PrintFonts(const PrintFonts&) = delete;
  PrintFonts& operator=(const PrintFonts&) = delete;

  // A font map of its own (fontconfig with the written files added).
  PangoFontMap* fontMap() const { return map_; }

 private:
  std::string folder_;
  std::vector<std::string> files_;
  PangoFontMap* map_ = nullptr;
};

}  // namespace velisk::exporter::print
