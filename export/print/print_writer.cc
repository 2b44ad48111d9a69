// The print PDF: the pages of PrintPages drawn one after another on a
// Cairo PDF surface, each let go of once drawn.
#include "export/print_writer.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "export/print_pages.h"
#include "print_looks.h"

namespace velisk::exporter {
namespace {

// Draws a prepared book onto a Cairo PDF surface that streams into a string, and derives the short
// form of a title. Layout and drawing alternate: each round lays out some more of the book, draws
// the pages that have become final, then releases them, so drawn pages do not pile up. appendBytes
// is the stream's sink; Cairo hands it a pointer to the string, which therefore has to outlive the
// surface.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string shortTitle(std::string_view title) {
  std::size_t cut = std::string_view::npos;
  for (std::string_view mark : {":", "—", "–"}) cut = std::min(cut, title.find(mark));
  // A hyphen cuts only with white space on both sides: "Half - Life" gives "Half", while
  // "Semi-Final" stays whole.
  for (std::size_t i = 1; i + 1 < title.size(); ++i) {
    if (title[i] == '-' && std::isspace(static_cast<unsigned char>(title[i - 1])) &&
        std::isspace(static_cast<unsigned char>(title[i + 1]))) {
      cut = std::min(cut, i);
      break;
    }
  }
  std::string shortened = print::trimmed(title.substr(0, cut));
  // A title that begins with a mark, such as ": only a subtitle", would leave nothing, so it is
  // kept whole.
  return shortened.empty() ? print::trimmed(title) : shortened;
}

Result<std::string> writePrintPdf(const model::Project& project, const PrintRequest& request) {
  Result<std::unique_ptr<PrintPages>> prepared = PrintPages::prepare(project, request);
  if (!prepared.isOk()) return prepared.status();
  PrintPages& pages = **prepared;
  std::string pdf;
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(appendBytes, &pdf, pages.width(), pages.height());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, pages.title().c_str());
  if (!pages.author().empty())
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_AUTHOR, pages.author().c_str());
  cairo_t* cr = cairo_create(surface);
  int drawn = 0;
  for (bool done = false; !done;) {
    done = pages.layOutSome();
    for (; drawn < pages.finishedPages(); ++drawn) {
      pages.drawPage(cr, drawn, pages.width(), pages.height());
      cairo_show_page(cr);
    }
    pages.release(drawn);
  }
  cairo_destroy(cr);
  // Finishing flushes the rest of the PDF into the string, so the status is read after it, to
  // catch a late error, and before the surface is destroyed.
  cairo_surface_finish(surface);
  cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    return Status::ioError(std::string("the PDF could not be drawn: ") +
                           cairo_status_to_string(status));
  return pdf;
}

}  // namespace velisk::exporter
