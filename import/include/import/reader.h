// The reader dispatch: every reader joins with one registration, by file
// extension, by the kind an archive is sniffed as, or by the kind of source it
// keeps until placing (its preview and its tree). Readers are pure functions
// of bytes: they yield an ImportSource, nothing readable (std::nullopt), or a
// failure whose message describeImportFailure recognises.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "import/safe_input.h"
#include "import/source.h"
#include "import/tree.h"

namespace velisk::import {

// What every reader may need besides its bytes.
struct ReadContext {
  std::string frontMatterTitle = "Front matter";  // the localised "import_front_matter"
};

using ReadResult = Result<std::optional<ImportSource>>;

// One file recognised by its extension.
struct FileInput {
  std::string name;        // the file name ("My Novel.docx"), NFC
  std::string title;       // titleFromFileName of the name
  std::string_view bytes;  // at most kMaxInputBytes
  const ReadContext* context = nullptr;
};
using FileReader = std::function<ReadResult(const FileInput&)>;

// One ZIP archive sniffed as a kind (sniffArchive).
struct ArchiveInput {
  std::string name;
  std::string title;
  ZipArchive* archive = nullptr;  // opened with the default limits
  std::string_view bytes;
  const ReadContext* context = nullptr;
};
using ArchiveReader = std::function<ReadResult(const ArchiveInput&)>;

// What the writer chose in the preview.
struct PlaceOptions {
  bool boldAsHeadings = true;  // false: "Keep it in one piece instead"
  std::string frontMatterTitle = "Front matter";
  // The localised "import_recovered_files": the folder of a project's files
  // that its binder no longer lists.
  std::string recoveredTitle = "Recovered Files";
};

// For a kind that keeps its inputs until placing (kDocx, kScriv).
struct KindHandler {
  std::function<Result<ImportPreview>(const ImportSource&, const PlaceOptions&)> preview;
  std::function<Result<ImportTree>(const ImportSource&, const PlaceOptions&)> tree;
};

class ReaderRegistry {
 public:
  // `ext`: lower case, without the dot ("docx", "rtf", "html").
  void addExtension(std::string ext, FileReader reader);
  // `kind`: as sniffArchive names it ("docx", "epub", "odt", "scriv", "textpack").
  // An archive kind without its own reader falls back to the extension reader
  // of the same name, given the archive's bytes.
  void addArchiveKind(std::string kind, ArchiveReader reader);
  void addKind(SourceKind kind, KindHandler handler);

  const FileReader* byExtension(std::string_view ext) const;
  const ArchiveReader* byArchiveKind(std::string_view kind) const;
  const KindHandler* byKind(SourceKind kind) const;

 private:
  std::map<std::string, FileReader, std::less<>> extensions_;
  std::map<std::string, ArchiveReader, std::less<>> archives_;
  std::map<SourceKind, KindHandler> kinds_;
};

// The registry of the built-in readers, made on first use (thread-safe).
const ReaderRegistry& builtInReaders();

}  // namespace velisk::import
