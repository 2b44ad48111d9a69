// Final Draft screenplays (.fdx) written as a plain-text screenplay: scene
// headings (with their numbers and summaries), characters and dialogue,
// parentheticals, transitions and script notes.
#pragma once

#include <string>
#include <string_view>

#include "import/reader.h"
#include "import/source.h"

namespace velisk::import {

struct FdxScreenplay {
  std::string text;  // the screenplay text; "" when the file holds nothing
  int scenes = 0;    // scene headings written
};
// Reads the paragraphs of the `Content` element (of the whole text when there
// is none). Never fails: damaged markup still gives its text.
FdxScreenplay fdxToFountain(std::string_view xml);

// "loss_body_formatting": the `Text` runs that carry a non-empty "Style".
LossCounts fdxLossCounts(std::string_view xml);

}  // namespace velisk::import
