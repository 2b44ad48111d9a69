// The window's DialogPresenter: GtkFileChooserNative dialogs shown on the GTK
// thread, their answers posted back to the core loop. An open dialog whose
// filters offer a folder package (".scriv") is GTK's own file chooser, which
// picks such a folder whole when the writer opens it.
#pragma once

#include <gtk/gtk.h>

#include "host/dialogs.h"
#include "host/event_loop.h"

namespace velisk::host {

class GtkDialogPresenter : public DialogPresenter {
 public:
  // `parent` and `core` outlive the presenter.
  GtkDialogPresenter(GtkWindow* parent, EventLoop* core) : parent_(parent), core_(core) {}

  // Called on the core thread: the dialog opens on the GTK thread (g_idle_add)
  // and `done` runs on the core loop once it closes.
  void present(DialogRequest request, Done done) override;

 private:
  GtkWindow* parent_;
  EventLoop* core_;
};

}  // namespace velisk::host
