// The print dialog: the book prepared on the core thread (compiled, read
// into blocks), handed to the GTK thread, laid out a chapter (at most 200
// blocks) per "paginate" and drawn page by page in "draw-page" by the same
// code as the print PDF.
#include "gtk_print.h"

#include <algorithm>
#include <utility>

#include "export/export_job.h"
#include "export/file_names.h"
#include "export/print_writer.h"
#include "host/file_access.h"
#include "host/font_files.h"
#include "host/params.h"
#include "store/data_folder.h"

namespace velisk::host {
namespace {

struct PrintJob {
  std::unique_ptr<exporter::PrintPages> pages;
  PrintDone done;
  bool answered = false;
  bool returned = false;   // gtk_print_operation_run has returned
  bool previewed = false;  // the dialog's "Preview" ended it
};

void answer(PrintJob* job, Result<PrintOutcome> outcome) {
  if (job->answered) return;
  job->answered = true;
  job->done(std::move(outcome));
}

// The job and the operation go once the outcome is known and run has returned.
void finishIfDone(GtkPrintOperation* operation, PrintJob* job) {
  if (!job->answered || !job->returned) return;
  delete job;
  g_object_unref(operation);
}

// The PDF "Print to File" wrote, from the settings the dialog closed with.
std::string printedFile(GtkPrintOperation* operation) {
  GtkPrintSettings* settings = gtk_print_operation_get_print_settings(operation);
  const char* uri =
      settings ? gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI) : nullptr;
  if (!uri || !g_str_has_prefix(uri, "file://")) return "";
  gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
  std::string out = path ? path : "";
  g_free(path);
  return out;
}

Result<PrintOutcome> outcomeOf(GtkPrintOperation* operation, GtkPrintOperationResult result) {
  switch (result) {
    case GTK_PRINT_OPERATION_RESULT_APPLY:
      return PrintOutcome{"printed", printedFile(operation)};
    case GTK_PRINT_OPERATION_RESULT_CANCEL:
      return PrintOutcome{"cancelled", ""};
    case GTK_PRINT_OPERATION_RESULT_ERROR: {
      GError* error = nullptr;
      gtk_print_operation_get_error(operation, &error);
      std::string message = error ? error->message : "the print failed";
      if (error) g_error_free(error);
      return Status::ioError(message);
    }
    case GTK_PRINT_OPERATION_RESULT_IN_PROGRESS:
      break;
  }
  return Status::ioError("the print did not finish");
}

// A chapter (or 200 of its blocks) laid out per call, its lines let go of
// at once (the pages draw them again), until every page is known.
gboolean onPaginate(GtkPrintOperation* operation, GtkPrintContext*, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  bool all = job->pages->layOutSome();
  job->pages->release(job->pages->finishedPages());
  if (!all) return FALSE;
  gtk_print_operation_set_n_pages(operation, std::max(1, job->pages->pageCount()));
  return TRUE;
}

void onDrawPage(GtkPrintOperation*, GtkPrintContext* context, gint index, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  job->pages->drawPage(gtk_print_context_get_cairo_context(context), index,
                       gtk_print_context_get_width(context), gtk_print_context_get_height(context));
}

void onDone(GtkPrintOperation* operation, GtkPrintOperationResult result, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  if (job->previewed && result != GTK_PRINT_OPERATION_RESULT_ERROR) {
    answer(job, PrintOutcome{"previewed", ""});
  } else {
    answer(job, outcomeOf(operation, result));
  }
  finishIfDone(operation, job);
}

// The dialog's "Preview": the pages in a window of their own, drawn by the
// same code (GTK's own preview hands a PDF to a viewer that may not be
// installed). Left and right, or the buttons, turn the pages.
struct Preview {
  exporter::PrintPages* pages;
  GtkPrintOperationPreview* preview;
  GtkWidget* area;
  GtkWidget* label;
  int page = 0;
};

void showPage(Preview* p, int page) {
  p->page = std::clamp(page, 0, std::max(0, p->pages->pageCount() - 1));
  std::string text = std::to_string(p->page + 1) + " / " + std::to_string(p->pages->pageCount());
  gtk_label_set_text(GTK_LABEL(p->label), text.c_str());
  gtk_widget_queue_draw(p->area);
}

gboolean onPreviewDraw(GtkWidget* area, cairo_t* cr, gpointer data) {
  auto* p = static_cast<Preview*>(data);
  const double margin = 16;
  const double width = gtk_widget_get_allocated_width(area) - 2 * margin;
  const double height = gtk_widget_get_allocated_height(area) - 2 * margin;
  const double scale = std::min(width / p->pages->width(), height / p->pages->height());
  if (scale <= 0) return TRUE;
  const double w = p->pages->width() * scale, h = p->pages->height() * scale;
  cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
  cairo_paint(cr);
  cairo_translate(cr, margin + (width - w) / 2, margin + (height - h) / 2);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  p->pages->drawPage(cr, p->page, w, h);
  return TRUE;
}

gboolean onPreviewKey(GtkWidget* window, GdkEventKey* event, gpointer data) {
  auto* p = static_cast<Preview*>(data);
  switch (event->keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_Page_Up:
      showPage(p, p->page - 1);
      return TRUE;
    case GDK_KEY_Right:
    case GDK_KEY_Page_Down:
    case GDK_KEY_space:
      showPage(p, p->page + 1);
      return TRUE;
    case GDK_KEY_Home:
      showPage(p, 0);
      return TRUE;
    case GDK_KEY_End:
      showPage(p, p->pages->pageCount() - 1);
      return TRUE;
    case GDK_KEY_Escape:
      gtk_widget_destroy(window);
      return TRUE;
    default:
      return FALSE;
  }
}

void onPreviewGone(GtkWidget*, gpointer data) {
  auto* p = static_cast<Preview*>(data);
  GtkPrintOperationPreview* preview = p->preview;
  delete p;
  gtk_print_operation_preview_end_preview(preview);
}

GtkWidget* turnButton(const char* sign, Preview* p, int step) {
  GtkWidget* button = gtk_button_new_with_label(sign);
  g_object_set_data(G_OBJECT(button), "step", GINT_TO_POINTER(step));
  g_signal_connect(
      button, "clicked", G_CALLBACK(+[](GtkButton* b, gpointer data) {
        auto* preview = static_cast<Preview*>(data);
        showPage(preview, preview->page + GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b), "step")));
      }),
      p);
  return button;
}

gboolean onPreview(GtkPrintOperation*, GtkPrintOperationPreview* preview, GtkPrintContext* context,
                   GtkWindow* parent, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  job->previewed = true;
  // GTK wants a context to measure with even when the preview is ours.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* measure = cairo_create(surface);
  gtk_print_context_set_cairo_context(context, measure, 72, 72);
  cairo_destroy(measure);
  cairo_surface_destroy(surface);
  while (!job->pages->layOutSome()) job->pages->release(job->pages->finishedPages());
  job->pages->release(job->pages->pageCount());
  auto* p = new Preview{job->pages.get(), preview, gtk_drawing_area_new(), gtk_label_new("")};
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), job->pages->title().c_str());
  if (parent) gtk_window_set_transient_for(GTK_WINDOW(window), parent);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  // As tall as the main window, a page wide.
  int width = 0, height = 760;
  if (parent) gtk_window_get_size(parent, &width, &height);
  height = std::max(height, 480);
  gtk_window_set_default_size(GTK_WINDOW(window),
                              static_cast<int>(height * job->pages->width() / job->pages->height()),
                              height);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(column), p->area, TRUE, TRUE, 0);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_halign(row, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_top(row, 6);
  gtk_widget_set_margin_bottom(row, 6);
  gtk_box_pack_start(GTK_BOX(row), turnButton("‹", p, -1), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), p->label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), turnButton("›", p, 1), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), column);
  g_signal_connect(p->area, "draw", G_CALLBACK(onPreviewDraw), p);
  g_signal_connect(window, "key-press-event", G_CALLBACK(onPreviewKey), p);
  g_signal_connect(window, "destroy", G_CALLBACK(onPreviewGone), p);
  showPage(p, 0);
  gtk_widget_show_all(window);
  return TRUE;
}

GtkPageSetup* bookPageSetup(bool letter) {
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPaperSize* paper = gtk_paper_size_new(letter ? GTK_PAPER_NAME_LETTER : GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size_and_default_margins(setup, paper);
  gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_paper_size_free(paper);
  return setup;
}

}  // namespace

void runPrintOperation(GtkWindow* parent, std::unique_ptr<exporter::PrintPages> pages,
                       PrintTarget target, PrintDone done) {
  GtkPrintOperation* operation = gtk_print_operation_new();
  GtkPageSetup* setup = bookPageSetup(pages->letter());
  gtk_print_operation_set_default_page_setup(operation, setup);
  g_object_unref(setup);
  // The pages carry their own margins: GTK's origin is the paper's corner.
  gtk_print_operation_set_use_full_page(operation, TRUE);
  gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
  gtk_print_operation_set_job_name(operation, pages->title().c_str());
  gtk_print_operation_set_show_progress(operation, TRUE);
  gtk_print_operation_set_embed_page_setup(operation, TRUE);
  gtk_print_operation_set_allow_async(operation, TRUE);
  GtkPrintSettings* settings = gtk_print_settings_new();
  // "Print to File" proposes the book's name in the download folder.
  if (!target.fileStem.empty())
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, target.fileStem.c_str());
  if (g_file_test(target.folder.c_str(), G_FILE_TEST_IS_DIR))
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_DIR, target.folder.c_str());
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  if (target.action == GTK_PRINT_OPERATION_ACTION_EXPORT)
    gtk_print_operation_set_export_filename(operation, target.exportFile.c_str());
  auto* job = new PrintJob{std::move(pages), std::move(done)};
  g_signal_connect(operation, "paginate", G_CALLBACK(onPaginate), job);
  g_signal_connect(operation, "draw-page", G_CALLBACK(onDrawPage), job);
  g_signal_connect(operation, "done", G_CALLBACK(onDone), job);
  g_signal_connect(operation, "preview", G_CALLBACK(onPreview), job);
  GError* error = nullptr;
  GtkPrintOperationResult result =
      gtk_print_operation_run(operation, target.action, parent, &error);
  if (error) {
    std::string message = error->message;
    g_error_free(error);
    answer(job, Status::ioError(message));
  } else if (result != GTK_PRINT_OPERATION_RESULT_IN_PROGRESS) {
    answer(job, outcomeOf(operation, result));
  }
  job->returned = true;
  finishIfDone(operation, job);
}

namespace {

struct DialogStart {
  GtkWindow* parent;
  EventLoop* core;
  std::unique_ptr<exporter::PrintPages> pages;
  PrintTarget target;
  DialogRouter::Answer answer;
};

gboolean openPrintDialog(gpointer data) {
  std::unique_ptr<DialogStart> start(static_cast<DialogStart*>(data));
  EventLoop* core = start->core;
  runPrintOperation(start->parent, std::move(start->pages), std::move(start->target),
                    [core, answer = std::move(start->answer)](Result<PrintOutcome> outcome) {
                      core->post([answer, outcome = std::move(outcome)] {
                        if (!outcome) {
                          answer(outcome.status());
                          return;
                        }
                        Json json{{"outcome", outcome->outcome}};
                        if (!outcome->file.empty()) json["file"] = outcome->file;
                        answer(json);
                      });
                    });
  return G_SOURCE_REMOVE;
}

}  // namespace

void addPrintDialog(DialogRouter& router, GtkWindow* parent, CoreSession* session) {
  router.addLaterMethod(
      "export.print", [parent, session](const Json& params, DialogRouter::Answer answer) {
        OpenBox* box = session->openBox();
        if (!box) {
          answer(Status::notFound("no box is open"));
          return;
        }
        Result<std::optional<std::string>> content = optionalString(params, "content");
        if (!content) {
          answer(content.status());
          return;
        }
        exporter::PrintRequest request;
        request.content = content->value_or("livre");
        request.fonts = embeddedFontReader();
        const model::Project& project = *box->box().project();
        Result<std::unique_ptr<exporter::PrintPages>> pages =
            exporter::PrintPages::prepare(project, request);
        if (!pages) {
          answer(pages.status().message() == exporter::kPrintEmpty
                     ? Status::invalidArgument(exporter::kEmptyExport)
                     : pages.status());
          return;
        }
        PrintTarget target;
        target.fileStem = exporter::bookSlug(project);
        target.folder = desktopDownloadFolder(store::processEnvironment());
        g_idle_add(openPrintDialog, new DialogStart{parent, &session->core(), std::move(*pages),
                                                    std::move(target), std::move(answer)});
      });
}

}  // namespace velisk::host
