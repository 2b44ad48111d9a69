// The Word writer: a complete .docx package in memory from a compiled book,
// in the three layouts of the DOCX presets (a plain manuscript, a standard
// submission with title page, contents and running head, a proofreading print
// with wide margin and page numbers), and the preview's "Word" style sheet.
// Text formatting is reduced to italics, footnote references and comments.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "export/compile.h"
#include "model/project.h"

namespace velisk::exporter {

struct DocxOptions {
  // Notes to self become comments anchored on the paragraph they stood on
  // (the request is then compiled with its notes kept).
  bool notesAsComments = false;
};

// The .docx bytes of `request` over `project` (a DOCX preset, or any preset
// for an outline or selection). The same box and request give the same bytes.
// Never fails on content: every text is escaped and characters XML forbids
// become U+FFFD. Errors: those of compileBook (unknown preset or scope).
Result<std::string> writeDocx(const model::Project& project, CompileRequest request,
                              const DocxOptions& options = {});

// The same from a book already compiled (its blocks with their notes kept when
// `options.notesAsComments`); `selection` tells that the blocks are ready-made
// (a selection or an outline), whose chapters are their level-1 headings.
Result<std::string> writeDocx(const model::Project& project, const CompiledBook& book,
                              const CompileRequest& request, const DocxOptions& options = {});

// The style sheet of the export preview's "Word" target for `style` (the
// style the preset uses) under `preset`.
std::string wordPreviewCss(const BookStyle& style, const Preset& preset);

}  // namespace velisk::exporter
