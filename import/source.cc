// Source kinds and the losses known for each kind of file.
#include "import/source.h"

#include "import/tree.h"

namespace velisk::import {

// Names the source kinds, lists which losses a kind of file can bring, and counts documents and
// snapshots in a tree. lossesInFile combines the general list with the counts of one file, so a
// key has to be in knownLosses before it can be reported.
std::string_view sourceKindName(SourceKind kind) {
  switch (kind) {
    case SourceKind::kMarkdown:
      return "markdown";
    case SourceKind::kMarkdownBatch:
      return "markdown-batch";
    case SourceKind::kDocx:
      return "docx";
    case SourceKind::kScriv:
      return "scriv";
    case SourceKind::kUnsupported:
      return "unsupported";
    case SourceKind::kTree:
      return "tree";
  }
  return "markdown";
}

Result<std::vector<std::string>> knownLosses(std::string_view kind) {
  using V = std::vector<std::string>;
  if (kind == "scriv" || kind == "docx" || kind == "rtf" || kind == "html" || kind == "epub" ||
      kind == "pdf") {
    return V{std::string(kLossTableLayout), std::string(kLossImages)};
  }
  if (kind == "odt") {
    return V{std::string(kLossComments), std::string(kLossTableLayout), std::string(kLossImages)};
  }
  if (kind == "fdx" || kind == "yw7") return V{std::string(kLossBodyFormatting)};
  if (kind == "textpack") return V{std::string(kLossImages)};
  if (kind == "markdown") return V{};
  // An unknown kind is an error, which keeps it apart from markdown, whose empty list means that
  // nothing is lost.
  return Status::invalidArgument("unknown import kind: " + std::string(kind));
}

std::vector<FileLoss> lossesInFile(std::string_view kind, const LossCounts* counts) {
  std::vector<FileLoss> out;
  auto known = knownLosses(kind);
  if (!known) return out;
  for (const std::string& key : *known) {
    // No counts means that the file was not examined, so each known loss is listed without a
    // number; a count of zero leaves it out.
    if (!counts) {
      out.push_back({key, std::nullopt});
      continue;
    }
    auto it = counts->find(key);
    if (it != counts->end() && it->second > 0) out.push_back({key, it->second});
  }
  return out;
}

std::size_t docCount(const std::vector<ImportNode>& nodes) {
  std::size_t n = 0;
  // A folder counts for its children alone, so an empty one adds 0.
  for (const ImportNode& node : nodes) n += node.isFolder() ? docCount(node.children) : 1;
  return n;
}

std::size_t snapshotCount(const std::vector<ImportNode>& nodes) {
  std::size_t n = 0;
  for (const ImportNode& node : nodes) {
    n += node.isFolder() ? snapshotCount(node.children) : node.snapshots.size();
  }
  return n;
}

}  // namespace velisk::import
