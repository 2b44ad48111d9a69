// The system print dialog for the book: GTK's print operation, parented to
// the window, whose pages are drawn by the print PDF's own page layout.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "base/status.h"
#include "export/print_pages.h"
#include "host/core_session.h"
#include "host/dialogs.h"

namespace velisk::host {

// What came of a print: "printed" (or saved to a file), "cancelled",
// "previewed" (the dialog's preview closed, nothing printed), or a failure
// with GTK's message; `file` the PDF's path when "Print to File"
// wrote one.
struct PrintOutcome {
  std::string outcome;
  std::string file;
};
using PrintDone = std::function<void(Result<PrintOutcome> outcome)>;

struct PrintTarget {
  GtkPrintOperationAction action = GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG;
  std::string exportFile;  // GTK_PRINT_OPERATION_ACTION_EXPORT: the PDF written
  std::string fileStem;    // "Print to File": the name proposed (the book's slug)
  std::string folder;      // and its folder (the download folder)
};

// Runs GTK's print operation over `pages` on the GTK thread: the dialog
// (GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG) or straight into the PDF
// `exportFile` (GTK_PRINT_OPERATION_ACTION_EXPORT). The paper is the book's
// (letter for English, A4 otherwise); the pages are laid out a chapter at a
// time, so the window stays alive. `done` runs on the GTK thread, once.
void runPrintOperation(GtkWindow* parent, std::unique_ptr<exporter::PrintPages> pages,
                       PrintTarget target, PrintDone done);

// "export.print" ({"content"?: "livre" / "synopsis" / "plan"}): the whole
// manuscript prepared on the core thread, then the print dialog over
// `parent`; answers {"outcome": "printed" / "cancelled" / "previewed", "file"?: path}
// once it closes, or
// the failure (InvalidArgument "empty_export" for a book with no text,
// IOError with GTK's message).
void addPrintDialog(DialogRouter& router, GtkWindow* parent, CoreSession* session);

}  // namespace velisk::host
