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

// What came of a print: "printed" (or saved to a file), "cancelled", or a
// failure with GTK's message.
using PrintDone = std::function<void(Result<std::string> outcome)>;

// Runs GTK's print operation over `pages` on the GTK thread: the dialog
// (`action` GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG) or straight into the PDF
// `exportFile` (GTK_PRINT_OPERATION_ACTION_EXPORT). The paper is the book's
// (letter for English, A4 otherwise); the pages are laid out a chapter at a
// time, so the window stays alive. `done` runs on the GTK thread, once.
void runPrintOperation(GtkWindow* parent, std::unique_ptr<exporter::PrintPages> pages,
                       GtkPrintOperationAction action, const std::string& exportFile,
                       std::string fileStem, PrintDone done);

// "export.print" ({"content"?: "livre" / "synopsis" / "plan"}): the whole
// manuscript prepared on the core thread, then the print dialog over
// `parent`; answers {"outcome": "printed" / "cancelled"} once it closes, or
// the failure (InvalidArgument "empty_export" for a book with no text,
// IOError with GTK's message).
void addPrintDialog(DialogRouter& router, GtkWindow* parent, CoreSession* session);

}  // namespace velisk::host
