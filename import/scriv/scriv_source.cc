// The "scriv" source: a project's files kept until placing, read into a tree
// for the preview and for placing, and the ZIP road into it.
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "import/names.h"
#include "import/pipeline.h"
#include "import/reader.h"
#include "import/rtf.h"
#include "import/scriv.h"
#include "model/markup.h"
#include "model/word_count.h"

namespace velisk::import {
namespace {

// Keeps a project's files as plain text until placing and parses them on demand. scrivSource packs
// path and text pairs into an ImportSource, and the ZIP reader ends in it too. Preview and tree
// building both go through readSource, which parses the stored parts afresh, so the two agree when
// they are given the same options. registerScrivReader hands these functions to the registry.
std::string lowerCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The content files' pictures and tables.
LossCounts scrivLossCounts(const std::vector<ScrivFile>& files) {
  // Both keys start at zero, so a project without pictures or tables still has counts.
  // lossesInFile leaves a zero out, while absent counts make it list the loss without a number.
  LossCounts total{{std::string(kLossImages), 0}, {std::string(kLossTableLayout), 0}};
  for (const ScrivFile& file : files) {
    std::string low = lowerCopy(file.path);
    // Files/Data/A/content.rtf counts and so does Files/Docs/12.rtf; Files/Docs/12_notes.rtf and a
    // snapshot such as Snapshots/A.snapshots/1.rtf do not.
    bool content =
        low.ends_with("/content.rtf") || (low.find("files/docs/") != std::string::npos &&
                                          low.ends_with(".rtf") && !low.ends_with("_notes.rtf"));
    if (!content) continue;
    for (const auto& [key, count] : rtfLossCounts(file.text)) total[key] += count;
  }
  return total;
}

std::vector<ScrivFile> filesOf(const ImportSource& source) {
  std::vector<ScrivFile> files;
  for (const auto& [path, text] : source.parts) files.push_back({path, text});
  return files;
}

Result<ScrivRead> readSource(const ImportSource& source, const PlaceOptions& options) {
  auto read = scrivTree(filesOf(source), options.recoveredTitle);
  if (!read.isOk()) return read.status();
  // Parsing can succeed and still hold nothing; turning that into an error here lets both callers
  // use the read after one check.
  if (!*read) return Status::invalidArgument("no .scrivx in the project");
  return std::move(**read);
}

void countNodes(const std::vector<ImportNode>& nodes, ImportPreview& preview) {
  for (const ImportNode& node : nodes) {
    if (!node.title.empty()) preview.titles.push_back(node.title);
    if (node.isFolder()) {
      // A folder adds its title and what its children count, but is no document itself, and its
      // own text is not counted.
      countNodes(node.children, preview);
      continue;
    }
    ++preview.docCount;
    std::u16string text = model::utf8ToUtf16(node.text);
    // The first count leaves notes to self out, the second keeps them in.
    preview.wordCount += model::countWords(model::stripNotes(text));
    preview.sourceWordCount += model::countWords(text);
  }
}

Result<ImportPreview> previewScriv(const ImportSource& source, const PlaceOptions& options) {
  auto read = readSource(source, options);
  if (!read.isOk()) return read.status();
  ImportPreview preview;
  countNodes(read->tree.nodes, preview);
  countNodes(read->tree.trashed, preview);
  if (auto known = knownLosses("scriv"); known.isOk()) preview.knownLosses = *known;
  preview.fileLosses = lossesInFile("scriv", source.losses ? &*source.losses : nullptr);
  preview.recovered = read->recovered;
  preview.snapshots = read->snapshots;
  return preview;
}

Result<ImportTree> scrivSourceTree(const ImportSource& source, const PlaceOptions& options) {
  auto read = readSource(source, options);
  if (!read.isOk()) return read.status();
  return std::move(read->tree);
}

// The ZIP road: the entries that are not junk and that a folder's reading
// keeps too (comments and snapshot indexes included, so that a zipped project
// loses nothing its folder would bring).
ReadResult readScrivArchive(const ArchiveInput& input) {
  std::vector<ScrivFile> files;
  for (const std::string& name : archiveNames(*input.archive)) {
    if (!isScrivFile(name)) continue;
    auto bytes = input.archive->read(name);
    // One kept entry that cannot be read fails the whole archive, so no project arrives silently
    // short of a scene.
    if (!bytes.isOk()) return bytes.status();
    files.push_back({name, decodeText(*bytes)});
  }
  return scrivSource(input.title, files);
}

}  // namespace

// Letter case does not matter. Both snapshot layouts pass, A.snapshots/index.xml and
// A/snapshots/index.xml, but no other index.xml does.
bool isScrivFile(std::string_view path) {
  std::string low = lowerCopy(path);
  return low.ends_with(".scrivx") || low.ends_with(".rtf") || low.ends_with(".txt") ||
         low.ends_with(".comments") || low.ends_with(".snapshots/index.xml") ||
         low.ends_with("/snapshots/index.xml");
}

std::optional<ImportSource> scrivSource(std::string_view folderName,
                                        const std::vector<ScrivFile>& files) {
  bool any = false;
  ImportSource source;
  for (const ScrivFile& file : files) {
    any = any || lowerCopy(file.path).ends_with(".scrivx");
    source.parts[file.path] = file.text;
  }
  // Without a .scrivx the result is empty rather than an error, and the caller decides what that
  // means.
  if (!any) return std::nullopt;
  source.kind = SourceKind::kScriv;
  source.name = titleFromFileName(folderName);
  if (source.name.empty()) source.name = "Scrivener";
  source.losses = scrivLossCounts(files);
  return source;
}

void registerScrivReader(ReaderRegistry& registry) {
  registry.addArchiveKind("scriv", readScrivArchive);
  registry.addKind(SourceKind::kScriv, KindHandler{previewScriv, scrivSourceTree});
}

}  // namespace velisk::import
