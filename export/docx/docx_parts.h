// The fixed parts of a .docx package around its body: content types,
// relationships, styles, the font table, core properties, header, footer,
// footnotes and comments. Private to the Word writer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/compile.h"

namespace velisk::exporter::docx {

inline constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
inline constexpr std::string_view kWordNamespace =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kRelNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A font as written: its name and its family for the font table.
struct DocxFont {
  std::string name;    // "EB Garamond", "Georgia"
  std::string family;  // "roman", "swiss", "modern"
  bool operator==(const DocxFont&) const = default;
};

// The style metrics of one export.
struct Metrics {
  DocxFont body, heading1, heading2;
  double lineSpacing = 1.5;  // in lines
  std::string locale;        // "en-US"
};

// Which optional parts the package holds.
struct Parts {
  bool header = false;  // the submission's running head (and its empty first page)
  bool footnotes = false;
  bool comments = false;
  bool footer = false;  // page numbers
};

// One comment: its author and its lines.
struct Comment {
  std::vector<std::u16string> lines;
};

Metrics metricsFor(const BookStyle& style, const Preset& preset, std::string_view language);
// "en-US", "fr-FR", "de-DE", "es-ES", "it-IT", "pt-PT"; "en-US" otherwise.
std::string_view docxLocale(std::string_view language);

std::string contentTypes(const Parts& parts);
std::string packageRelationships();
std::string documentRelationships(const Parts& parts);
std::string stylesPart(const Metrics& metrics, bool synopsis);
std::string fontTablePart(const Metrics& metrics);
std::string corePart(const BookIdentity& identity);
std::string headerPart(std::string_view author, std::string_view title);
std::string emptyHeaderPart();
std::string footerPart();
// `notes` by number from 1; `runs` appends the inline runs of a note's text.
std::string footnotesPart(const std::vector<std::string>& noteRuns);
std::string commentsPart(const std::vector<Comment>& comments, std::string_view author);

// A PAGE field: begin, instruction, end.
std::string pageFieldRuns();

}  // namespace velisk::exporter::docx
