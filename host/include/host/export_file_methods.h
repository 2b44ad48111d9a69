// The protocol methods behind the export panel's writers: make a file from the
// open box, deliver it into the download folder, check a password, open the
// folder.
#pragma once

#include "export/fonts.h"

#include <string>

#include "host/open_box.h"
#include "host/protocol.h"

namespace velisk::host {

// "export.writers" {} -> {kinds: [...]}: the kinds "export.deliver" knows.
// "export.deliver" {kind, from?, content?, password?} -> {name, folder, path,
//   type, bytes}: the file made from the box as it is now and written into
//   `downloadFolder` without replacing a file (" (1)" before the extension
//   when the name is taken). Errors: kInvalidArgument "empty_export" when
//   there is nothing to export; kNotFound for an unknown kind or scope; a
//   delivery failure whose text holds "QuotaExceededError" or
//   "NotAllowedError" for the quota and permission classes. The password is
//   used once and kept nowhere.
// "export.passwordCheck" {password} -> {weakness: "strong"|"short"|"common"}.
// "export.openFolder" {} -> {folder}: shows the download folder in the
//   desktop's file manager (xdg-open). Exporting reads the box and never
//   changes it, so it works while a past version is shown. `box` must outlive
//   the dispatcher's use. Core thread only.
// `fonts` reads the shipped fonts an EPUB embeds (none: none embedded).
void addExportFileMethods(Dispatcher& dispatcher, OpenBox* box, std::string downloadFolder,
                          exporter::FontFileReader fonts = {});

}  // namespace velisk::host
