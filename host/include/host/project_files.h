// A box as a project file of its own, through the native dialogs of the
// window: "file.saveAs" writes the open document's full snapshot where the
// writer chooses (the book's title as the proposed name, ".tavlo"), and
// "file.open" opens a chosen project file as the box (the pages load it
// again). Where there are no dialogs both answer kNoDialogsText.
#pragma once

#include <functional>

#include "host/dialogs.h"
#include "host/open_box.h"
#include "host/protocol.h"
#include "store/file_system.h"

namespace velisk::host {

// The open box and its publisher, asked for on the core thread when a
// dialog closes (nullptr when the box could not be opened).
struct BoxAccess {
  std::function<OpenBox*()> box;
  std::function<BoxPublisher*()> publisher;
};

// Adds the two methods to `router`; `fs` writes and reads the files.
void addProjectFileMethods(DialogRouter& router, BoxAccess access, store::FileSystem* fs);
// What `velisk serve` answers for them.
void addNoProjectFileMethods(Dispatcher& dispatcher);

}  // namespace velisk::host
