// Native open and save dialogs for the core: built and run on the GTK thread,
// answered on the core loop.
#include "gtk_dialogs.h"

#include <optional>
#include <string>
#include <utility>

namespace velisk::host {
namespace {

// Carries one dialog request from the core to the GTK thread and its answer back. present puts the
// request in a heap-allocated Job and queues showDialog, which opens the dialog and passes the
// same Job on to onResponse. finish then posts the answer to the core loop and deletes the Job, so
// nothing may touch it afterwards.
struct Job {
  GtkWindow* parent;
  EventLoop* core;
  DialogRequest request;
  DialogPresenter::Done done;
};

void finish(Job* job, std::optional<std::string> path) {
  // The callback moves into the posted closure because the Job is gone by the time the core loop
  // runs it.
  job->core->post([done = std::move(job->done), path = std::move(path)] { done(path); });
  delete job;
}

void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* job = static_cast<Job*>(data);
  // Stays empty for every response except accept, so cancelling reaches `done` as std::nullopt.
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (name != nullptr) path = std::string(name);
    g_free(name);
  }
  // Drops the reference that gtk_file_chooser_native_new gave to showDialog, which kept the dialog
  // alive while it was open.
  g_object_unref(dialog);
  finish(job, std::move(path));
}

gboolean showDialog(gpointer data) {
  auto* job = static_cast<Job*>(data);
  const DialogRequest& request = job->request;
  // `save` is tested first and wins if `directory` is set as well.
  GtkFileChooserAction action = request.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(request.save ? "Save" : "Open", job->parent, action,
                                  request.save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  if (!request.directory) {
    for (const FileFilter& filter : request.filters) {
      GtkFileFilter* gtkFilter = gtk_file_filter_new();
      gtk_file_filter_set_name(gtkFilter, filter.name.c_str());
      for (const std::string& extension : filter.extensions) {
        gtk_file_filter_add_pattern(gtkFilter, ("*." + extension).c_str());
      }
      gtk_file_chooser_add_filter(chooser, gtkFilter);  // takes the floating reference
    }
  }
  if (request.save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    const std::string& proposed = request.defaultPath;
    std::size_t slash = proposed.rfind('/');
    // "/home/a/plan.txt" gives folder "/home/a" and name "plan.txt", and "/plan.txt" gives folder
    // "/". A relative "docs/plan.txt" sets only the name.
    if (slash != std::string::npos && proposed[0] == '/') {
      std::string folder = slash == 0 ? "/" : proposed.substr(0, slash);
      gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    }
    std::string name = slash == std::string::npos ? proposed : proposed.substr(slash + 1);
    if (!name.empty()) gtk_file_chooser_set_current_name(chooser, name.c_str());
  }
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), job);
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
