// The protocol methods of the export panel: the presets and fonts, the book
// style (read and change), the issues of the current choices and the preview
// of one chapter. Compiling runs on the core thread, off the page's path.
#pragma once

#include "host/open_box.h"
#include "host/protocol.h"

namespace velisk::host {

// "export.presets" -> {presets, common, templates, elements, fonts};
// "export.style" -> the style view; "export.style.set" {template?, bookFont?,
// size?, element?, fields?, revert?} -> the style view, kBusy while a past
// version is shown; "export.issues" {preset, from?, selection?, content?,
// writingFont?} -> {identity, issues, chapters, words, fontNote};
// "export.preview" {preset, from?, selection?, content?, index?, node?,
// target?, scale?} -> {kind "book", html, index, count} or {kind "text",
// text}. See docs/protocol.md. `box` must outlive the dispatcher's use.
void addExportMethods(Dispatcher& dispatcher, OpenBox* box);

}  // namespace velisk::host
