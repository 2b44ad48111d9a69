// Small PDFs made by the tests: pages of text lines in the standard fonts.
#pragma once

#include <string>
#include <vector>

namespace velisk::import::testing {

// Builds a complete small PDF in memory from plain lines of text. The objects are first collected
// as strings in a fixed order, then written out one after another while their byte offsets are
// noted, and the offsets become the cross-reference table. References are written as literal
// numbers, so the order in which objects are added must not change.
struct PdfTextLine {
  double x = 72, y = 700, size = 12;
  std::string text;  // Latin-1, no parentheses or backslashes
  bool bold = false;
};
using PdfPage = std::vector<PdfTextLine>;

inline std::string makePdf(const std::vector<PdfPage>& pages) {
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // Objects 1 to 4 are the catalog, the page list and the two fonts, and each page then takes
    // two, itself and its content. Page 0 is object 5, page 1 is object 7.
    kids += std::to_string(5 + 2 * i) + " 0 R ";
  }
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) +
                    " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>");
  for (const PdfPage& page : pages) {
    std::string content;
    for (const PdfTextLine& line : page) {
      content += "BT /F" + std::string(line.bold ? "2 " : "1 ") + std::to_string(line.size) +
                 " Tf " + std::to_string(line.x) + " " + std::to_string(line.y) + " Td (" +
                 line.text + ") Tj ET\n";
    }
    // Object numbers start at 1, so the next one is the size plus 1; the page's content stream
    // follows it directly.
    std::size_t self = objects.size() + 1;
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
        "<< /F1 3 0 R /F2 4 0 R >> >> /Contents " +
        std::to_string(self + 1) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "endstream");
  }
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    std::string n = std::to_string(offset);
    // Offsets are padded to 10 digits because a cross-reference entry has a fixed width of 20
    // bytes, line end included: 17 becomes "0000000017".
    out += std::string(10 - n.size(), '0') + n + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace velisk::import::testing
