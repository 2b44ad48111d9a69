// libFuzzer target: any title, synopsis and scene text through the text
// writers (Markdown, web HTML, continuous Markdown, the tree archive and its
// ZIP). Every text they give must be valid UTF-8, and nothing may crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "export/archive.h"
#include "export/compile.h"
#include "export/markdown_writer.h"
#include "model/markup.h"
#include "model/project_model.h"

namespace {

namespace exporter = velisk::exporter;
namespace model = velisk::model;

// Aborts unless the text survives the trip to UTF-16 and back byte for byte, which a malformed
// sequence does not.
void requireUtf8(std::string_view text) {
  if (model::utf16ToUtf8(model::utf8ToUtf16(text)) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // title \n synopsis \n the rest: the scene text, read as UTF-16 units.
  std::size_t first = input.find('\n');
  std::string_view title = input.substr(0, first);
  // The npos test matters: npos + 1 wraps to 0, so an input without a line feed, such as "abc",
  // would serve as title and again as rest. With the test, synopsis and body are empty instead.
  std::string_view rest = first == std::string_view::npos ? "" : input.substr(first + 1);
  std::size_t second = rest.find('\n');
  std::string_view synopsis = rest.substr(0, second);
  std::string_view body = second == std::string_view::npos ? "" : rest.substr(second + 1);
  // Two bytes make one unit, low byte first: 41 00 gives U+0041. An odd last byte is dropped, so 5
  // bytes give 2 units. Nothing pairs surrogates, so the scene text can hold lone ones.
  std::u16string content(body.size() / 2, u'\0');
  for (std::size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char16_t>(static_cast<std::uint8_t>(body[2 * i]) |
                                       (static_cast<std::uint8_t>(body[2 * i + 1]) << 8));

  auto box = model::ProjectModel::create();
  // The raw bytes may be malformed; converting them both ways first means a later requireUtf8
  // failure points at a writer, not at the input.
  const std::string titleText = model::utf16ToUtf8(model::utf8ToUtf16(title));
  (void)box->setTitle(box->rootId(), titleText);
  auto folder = box->addFolder(box->rootId(), titleText);
  if (!folder.isOk()) return 0;
  auto scene = box->addDoc(*folder, titleText, content);
  if (!scene.isOk()) return 0;
  model::MetaPatch patch;
  patch.synopsis = std::optional<std::string>(model::utf16ToUtf8(model::utf8ToUtf16(synopsis)));
  patch.author = patch.synopsis;
  (void)box->setMeta(*scene, patch);
  model::ProjectPtr project = box->toProject();

  for (std::string_view id : {"manuscript-md", "web-html"}) {
    // Both ids must stay in the preset table, since findPreset gives nullptr for an unknown one.
    const exporter::Preset& preset = *exporter::findPreset(id);
    exporter::CompileOptions options;
    // Off by default; without it the synopsis would not reach the compiled blocks.
    options.synopsis = true;
    std::string text =
        exporter::writeMarkdownOrHtml(exporter::compileBlocks(*project, preset, options), preset);
    requireUtf8(text);
    if (preset.format == "html")
      requireUtf8(exporter::webHtmlDocument(text, exporter::bookIdentity(*project)));
  }
  requireUtf8(exporter::continuousMarkdown(*project));
  requireUtf8(exporter::outlineMarkdown(*project));
  requireUtf8(exporter::synopsisListMarkdown(exporter::outlineEntries(*project)));
  std::vector<exporter::ArchiveEntry> entries = exporter::archiveEntries(*project);
  for (const exporter::ArchiveEntry& entry : entries) {
    requireUtf8(entry.path);
    requireUtf8(entry.text);
    // Every component is a name of its own: never empty, "." or "..".
    std::size_t start = 0;
    // The bound is inclusive so that a trailing slash is caught: for "a/" start becomes 2, equal
    // to the size, and the empty last part aborts. An empty path aborts the same way.
    while (start <= entry.path.size()) {
      std::size_t slash = entry.path.find('/', start);
      std::string_view part =
          std::string_view(entry.path)
              .substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      if (part.empty() || part == "." || part == "..") std::abort();
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
  }
  // Unlike a refused folder or scene, which just ends the run, a failed ZIP counts as a finding.
  if (!exporter::zipArchive(entries).isOk()) std::abort();
  return 0;
}
