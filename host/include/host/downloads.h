// `save_to_downloads`: the host's own command, which writes an exported file
// into the download folder of a mobile system without ever overwriting one.
// Its answers are the texts the interface receives as they are (French for
// failures, which the interface classifies by their prefix).
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"
#include "store/data_folder.h"

namespace velisk::host {

// The environment variable naming the base of the download folder.
inline constexpr std::string_view kExternalStorageVariable = "EXTERNAL_STORAGE";
// The base used when EXTERNAL_STORAGE is unset or not valid UTF-8.
inline constexpr std::string_view kDefaultExternalStorage = "/storage/emulated/0";
// How many numbered names (" (1)" .. " (99)") are tried after the name itself.
inline constexpr int kMaxNumberedNames = 99;

// The last component of `filename` as a path ("notes/../report.docx" gives
// "report.docx"); empty when there is none (an empty name, a root, ".", or a
// name ending in "..").
std::string lastPathComponent(std::string_view filename);

// The folder files go to: <base>/Download, base from `environment`.
std::string downloadFolder(const store::EnvironmentLookup& environment);

// Writes the bytes of `dataBase64` (canonical standard Base64 with padding) to
// the download folder under the last component of `filename`, created
// exclusively: if that name is taken, "stem (i)" + extension for i = 1..99,
// the stem ending at the first '.' that is not the first character
// ("a.md.enc" -> "a" + ".md.enc"). The folder is not created.
//
// Answers the name written ("report (1).docx"). Failures carry, as their
// message, the exact answer text:
// - "unreadable bytes: <why>" when `dataBase64` does not decode (nothing written);
// - "invalid file name: <filename>" when the name has no last component or
//   holds a NUL;
// - "<name>: 100 names already taken in <folder>" when every name is taken;
// - "NotAllowedError: <system text>" when creation is not permitted;
// - the system's text alone for any other creation or write failure (a file
//   partly written by a failed write stays).
// Holds no state: two calls for one name never write into the same file.
Result<std::string> saveToDownloads(std::string_view filename, std::string_view dataBase64,
                                    const store::EnvironmentLookup& environment);

}  // namespace velisk::host
