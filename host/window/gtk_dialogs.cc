// Native open and save dialogs for the core: built and run on the GTK thread,
// answered on the core loop.
#include "gtk_dialogs.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velisk::host {
namespace {

// Folders that are picked whole, like files, when a filter offers their
// extension: a Scrivener project is a folder named "<name>.scriv".
constexpr std::string_view kFolderPackages[] = {"scriv"};
// The answer of a package folder entered: not one of GTK's accepting answers,
// which the chooser would turn into a step into the folder instead.
constexpr gint kPackagePicked = 1;

struct Job {
  GtkWindow* parent;
  EventLoop* core;
  DialogRequest request;
  DialogPresenter::Done done;
  std::optional<std::string> package;  // a package folder entered in the dialog
};

void finish(Job* job, std::optional<std::string> path) {
  // The callback moves into the posted closure because the Job is gone by the time the core loop
  // runs it.
  job->core->post([done = std::move(job->done), path = std::move(path)] { done(path); });
  delete job;
}

std::optional<std::string> chosenPath(GtkFileChooser* chooser, gint response) {
  if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
  std::optional<std::string> path;
  gchar* name = gtk_file_chooser_get_filename(chooser);
  if (name != nullptr) path = std::string(name);
  g_free(name);
  return path;
}

void onNativeResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* job = static_cast<Job*>(data);
  std::optional<std::string> path = chosenPath(GTK_FILE_CHOOSER(dialog), response);
  g_object_unref(dialog);
  finish(job, std::move(path));
}

gboolean destroyLater(gpointer widget) {
  gtk_widget_destroy(GTK_WIDGET(widget));
  return G_SOURCE_REMOVE;
}

void onDialogResponse(GtkDialog* dialog, gint response, gpointer data) {
  auto* job = static_cast<Job*>(data);
  std::optional<std::string> path =
      response == kPackagePicked ? job->package : chosenPath(GTK_FILE_CHOOSER(dialog), response);
  // The answer is given once; the dialog goes after the signal that closed it.
  g_signal_handlers_disconnect_by_data(dialog, job);
  gtk_widget_hide(GTK_WIDGET(dialog));
  g_idle_add(destroyLater, dialog);
  finish(job, std::move(path));
}

// A package extension the request's filters offer.
bool offersPackage(const DialogRequest& request, std::string_view extension) {
  for (std::string_view package : kFolderPackages) {
    if (g_ascii_strncasecmp(package.data(), extension.data(), extension.size()) != 0 ||
        package.size() != extension.size()) {
      continue;
    }
    for (const FileFilter& filter : request.filters) {
      for (const std::string& offered : filter.extensions) {
        if (offered == package) return true;
      }
    }
  }
  return false;
}

bool offersPackages(const DialogRequest& request) {
  for (std::string_view package : kFolderPackages) {
    if (offersPackage(request, package)) return true;
  }
  return false;
}

// A folder whose name ends in a package extension the filters offer.
bool isPackage(const DialogRequest& request, std::string_view path) {
  std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
  return offersPackage(request, path.substr(dot + 1));
}

// Entering a package folder (a double click, or "Open" on it) picks it.
void onFolderChanged(GtkFileChooser* chooser, gpointer data) {
  auto* job = static_cast<Job*>(data);
  gchar* folder = gtk_file_chooser_get_current_folder(chooser);
  if (folder != nullptr && !job->package && isPackage(job->request, folder)) {
    job->package = std::string(folder);
    gtk_dialog_response(GTK_DIALOG(chooser), kPackagePicked);
  }
  g_free(folder);
}

void addFilters(GtkFileChooser* chooser, const DialogRequest& request) {
  for (const FileFilter& filter : request.filters) {
    GtkFileFilter* gtkFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtkFilter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtkFilter, ("*." + extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtkFilter);  // takes the floating reference
  }
}

void proposeName(GtkFileChooser* chooser, const std::string& proposed) {
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  std::size_t slash = proposed.rfind('/');
  if (slash != std::string::npos && proposed[0] == '/') {
    std::string folder = slash == 0 ? "/" : proposed.substr(0, slash);
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  }
  std::string name = slash == std::string::npos ? proposed : proposed.substr(slash + 1);
  if (!name.empty()) gtk_file_chooser_set_current_name(chooser, name.c_str());
}

// An open dialog that also picks package folders: the portal's native
// dialog cannot tell us a folder was entered, so GTK's own dialog is used.
void showPackageDialog(Job* job) {
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new("Open", job->parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                  GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  addFilters(chooser, job->request);
  g_signal_connect(dialog, "current-folder-changed", G_CALLBACK(onFolderChanged), job);
  g_signal_connect(dialog, "response", G_CALLBACK(onDialogResponse), job);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_widget_show(dialog);
}

gboolean showDialog(gpointer data) {
  auto* job = static_cast<Job*>(data);
  const DialogRequest& request = job->request;
  if (!request.save && !request.directory && offersPackages(request)) {
    showPackageDialog(job);
    return G_SOURCE_REMOVE;
  }
  GtkFileChooserAction action = request.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(request.save ? "Save" : "Open", job->parent, action,
                                  request.save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  if (!request.directory) addFilters(chooser, request);
  if (request.save) proposeName(chooser, request.defaultPath);
  g_signal_connect(dialog, "response", G_CALLBACK(onNativeResponse), job);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return G_SOURCE_REMOVE;
}

}  // namespace

void GtkDialogPresenter::present(DialogRequest request, Done done) {
  // showDialog takes over the new Job.
  g_idle_add(showDialog, new Job{parent_, core_, std::move(request), std::move(done)});
}

}  // namespace velisk::host
