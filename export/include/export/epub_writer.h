// The EPUB 3 writer: the package of a compiled book (mimetype first and
// stored, the package document, the navigation document, the style sheet,
// the heading fonts when they can all be embedded, one document per chapter),
// checked by a strict XML parse of every document before it is handed out.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "export/compile.h"
#include "export/fonts.h"
#include "model/project.h"

namespace velisk::exporter {

// The messages of the two failures.
inline constexpr std::string_view kEpubEmpty = "nothing to export: the manuscript holds no text";
inline constexpr std::string_view kEpubStructure = "epub structure invalid before writing: ";

struct EpubOptions {
  FontFileReader fonts;  // the shipped font files; none: no font is embedded
  // The time written as dcterms:modified (default: now).
  std::optional<std::chrono::system_clock::time_point> modified;
};

// The .epub bytes of `request` (normally the "book-epub" preset; an outline
// or a selection with it). Errors: kInvalidArgument kEpubEmpty when no
// chapter holds anything; kCorruption kEpubStructure... when the package
// fails its own check; those of compileBook.
Result<std::string> writeEpub(const model::Project& project, const CompileRequest& request,
                              const EpubOptions& options = {});

struct EpubProblem {
  std::string code;   // "manifest_missing_file", "malformed_xhtml", "missing_metadata", ...
  std::string where;  // the entry, href, id or element concerned
  bool operator==(const EpubProblem&) const = default;
};

// What is wrong with the package `bytes`: a missing package document or
// metadata, manifest items without their file, unknown spine references,
// unsupported images, and any XHTML or package file that is not well-formed
// XML. Empty: sound.
std::vector<EpubProblem> epubStructureProblems(const std::string& bytes);

}  // namespace velisk::exporter
