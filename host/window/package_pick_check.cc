// Opens the window's import picker under a display, goes to a folder holding
// "Novel.scriv", then into it, and checks that entering the project folder
// picks it whole. Exit 0 when the picked path is the project folder. With a
// second argument, a PNG of the screen is written there before the pick.
#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>

#include "gtk_dialogs.h"

namespace {

// Plays the user of a real file chooser by means of timers on GTK's main loop, while the request
// itself is posted from a separate event loop. `goToFolder` polls until the dialog is visible and
// opens the outer folder, then `enterProject` moves into the project. The presenter's answer
// returns to the main loop, fills the `Check` that lives on `main`'s stack, and ends the loop;
// `giveUp` ends it if no answer comes.
struct Check {
  std::string folder;
  std::string screenshot;
  std::optional<std::string> picked;
  bool answered = false;
};

// Finds the dialog among GTK's top-level windows, or returns null while none is visible. The list
// is freed but its windows are not, as they belong to GTK.
GtkFileChooser* openChooser() {
  GList* windows = gtk_window_list_toplevels();
  GtkFileChooser* found = nullptr;
  for (GList* w = windows; w != nullptr; w = w->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) {
      found = GTK_FILE_CHOOSER(w->data);
    }
  }
  g_list_free(windows);
  return found;
}

gboolean enterProject(gpointer data) {
  auto* check = static_cast<Check*>(data);
  if (!check->screenshot.empty()) {
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                 gdk_window_get_height(root));
    if (shot != nullptr) {
      gdk_pixbuf_save(shot, check->screenshot.c_str(), "png", nullptr, nullptr);
      g_object_unref(shot);
    }
  }
  // Looked up again because the dialog may have closed since `goToFolder` ran.
  if (GtkFileChooser* chooser = openChooser()) {
    gtk_file_chooser_set_current_folder(chooser, (check->folder + "/Novel.scriv").c_str());
  }
  return G_SOURCE_REMOVE;
}

gboolean goToFolder(gpointer data) {
  auto* check = static_cast<Check*>(data);
  GtkFileChooser* chooser = openChooser();
  if (chooser == nullptr) return G_SOURCE_CONTINUE;  // not shown yet
  gtk_file_chooser_set_current_folder(chooser, check->folder.c_str());
  // The chooser loads folders asynchronously, so this pause lets the first one settle before the
  // next change.
  g_timeout_add(1500, enterProject, check);
  return G_SOURCE_REMOVE;
}

gboolean giveUp(gpointer) {
  std::fprintf(stderr, "the picker never answered\n");
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "usage: package_pick_check FOLDER [SCREENSHOT.png] (needs a display)\n");
    // Differs from the 1 of a failed pick, so a run that could not start can be told apart.
    return 77;
  }
  Check check{argv[1], argc > 2 ? argv[2] : "", std::nullopt};
  velisk::host::EventLoop core;
  velisk::host::GtkDialogPresenter presenter(nullptr, &core);
  velisk::host::DialogRequest request;
  request.filters = {{"Import", {"md", "docx", "rtf", "scriv"}}};
  core.post([&] {
    presenter.present(request, [&](std::optional<std::string> path) {
      // `gtk_main_quit` and the writes to `check` belong on GTK's main loop, so the answer is
      // carried there in a heap pair that the idle callback deletes.
      g_idle_add(
          [](gpointer data) {
            auto* c = static_cast<std::pair<Check*, std::optional<std::string>>*>(data);
            c->first->picked = c->second;
            c->first->answered = true;
            delete c;
            gtk_main_quit();
            return G_SOURCE_REMOVE;
          },
          new std::pair<Check*, std::optional<std::string>>(&check, path));
    });
  });
  g_timeout_add(200, goToFolder, &check);
  g_timeout_add_seconds(30, giveUp, nullptr);
  gtk_main();
  core.stop();
  // The comparison is by text: "/tmp/a" expects "/tmp/a/Novel.scriv", but "/tmp/a/" would expect a
  // double slash.
  std::string wanted = check.folder + "/Novel.scriv";
  std::printf("picked: %s\n", check.picked ? check.picked->c_str() : "(nothing)");
  return check.answered && check.picked == wanted ? 0 : 1;
}
