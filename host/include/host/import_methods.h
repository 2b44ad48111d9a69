// The protocol methods of the import pipeline: reading what was dropped,
// pasted or picked into a pending source with its preview, placing it into the
// open box with progress events, and forgetting it.
#pragma once

#include "host/file_access.h"
#include "host/open_box.h"
#include "host/peers.h"
#include "host/protocol.h"
#include "import/source.h"
#include "store/local_storage.h"

namespace velisk::host {

// "import.read" {path} | {files: [{path, data}]} | {html?, text?}
//   -> {token, kind, name, duplicate, bookTitle, preview} for a readable source,
//      {kind: "unsupported", name, format}, {nothing: true, key}, or
//      {failure: {key, file}}; nothing is written.
// "import.place" {token, onePiece?} -> {folder, docs, words, modeSet, screenplay,
//      select?, view?, report: [{titleKey, items: [{key, count?}]}], message};
//      "import.progress" {done, total} events while the docs are copied.
// "import.forget" {} -> {}.
// "import.notScreenplay" {} -> {select, view: "write", message}: the last
//      import, split as a screenplay, comes back as plain text.
// Every method answers kBusy while a past version is shown. Paths go through
// `access` (the reading rules of the file methods). Core thread only; every
// pointer outlives the dispatcher's use.
// The ImportPreview record as the page and `velisk import --json` receive it,
// with its fields named as the page reads them ("revisions" null when the
// source has none).
Json importPreviewJson(const import::ImportPreview& preview);

void addImportMethods(Dispatcher& dispatcher, OpenBox* box, FileAccessPolicy* access, Peers* peers,
                      store::LocalStorage* storage);

}  // namespace velisk::host
