// `velisk import FILE|DIR... [--data-dir DIR | --box FILE] [--preview]
// [--markdown] [--json] [--one-piece] [--keep-both]`.
#include "host/import_command.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <optional>

#include "host/import_methods.h"
#include "i18n/catalogue.h"
#include "import/docx.h"
#include "import/pipeline.h"
#include "import/place.h"
#include "import/tree.h"
#include "store/active_box.h"
#include "store/data_folder.h"

namespace velisk::host {
namespace {

using import::ImportPreview;
using import::ImportSource;
using import::SourceKind;

// Turns a command line into printed Markdown, a preview or an import into a box. parse() fills
// Options, then runImport() reads all paths through readOne() before it does anything else, so an
// unreadable path ends the command with no box opened. Markdown and preview runs stop after
// printing. Otherwise openBox() sets up the stores, each source is previewed, built and placed in
// turn, and closing the box comes last. A source that fails to be placed changes the exit code but
// does not stop the ones after it.
struct Options {
  std::vector<std::string> paths;
  // At most one of the two is set, as parse() refuses both together. With neither, the data folder
  // is resolved from the environment.
  std::optional<std::string> dataFolder, box;
  // markdown takes precedence over preview, and json has no effect on Markdown output. onePiece
  // stops bold lines from being taken as headings; keepBoth turns off the duplicate check.
  bool preview = false, markdown = false, json = false, onePiece = false, keepBoth = false;
};

// 1 covers bad arguments and a box that cannot be opened, filled or saved; 2 means a path gave
// nothing to import; 3 a recognised but unsupported format; 4 a failure while reading, converting
// or previewing.
constexpr int kExitOther = 1, kExitNothing = 2, kExitUnsupported = 3, kExitReadFailure = 4;

std::optional<Options> parse(const std::vector<std::string>& args, std::ostream& err) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that needs a value matches only when another argument follows. A final "--box"
    // therefore falls through to the unexpected-argument error. The value is taken as it stands,
    // even if it starts with a dash.
    if (a == store::kDataFolderOption && i + 1 < args.size()) {
      o.dataFolder = args[++i];
    } else if (a == "--box" && i + 1 < args.size()) {
      o.box = args[++i];
    } else if (a == "--preview") {
      o.preview = true;
    } else if (a == "--markdown") {
      o.markdown = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--one-piece") {
      o.onePiece = true;
    } else if (a == "--keep-both") {
      o.keepBoth = true;
    } else if (!a.empty() && a[0] != '-') {
      // The test for emptiness matters: without it an empty argument would pass as a path, since
      // its first character is not a dash.
      o.paths.push_back(a);
    } else {
      err << "velisk import: unexpected argument: " << a << "\n";
      return std::nullopt;
    }
  }
  if (o.paths.empty() || (o.dataFolder && o.box)) {
    err << "usage: velisk import FILE|DIR... [--data-dir DIR | --box FILE] [--preview] "
           "[--markdown] [--json] [--one-piece] [--keep-both]\n";
    return std::nullopt;
  }
  return o;
}

// The preview as the page receives it, with the source's kind, name and reader.
nlohmann::json previewJson(const ImportSource& source, const ImportPreview& p) {
  nlohmann::json j = importPreviewJson(p);
  j["kind"] = std::string(import::sourceKindName(source.kind));
  j["name"] = source.name;
  // An empty reader name is reported as "markdown", so the page finds a value in this field either
  // way.
  j["source"] = source.source.empty() ? "markdown" : source.source;
  if (!p.revisions) j.erase("revisions");
  return j;
}

// Counted losses use a separate family of texts: the first five characters of the key, the length
// of "loss_", give way to "loss_n_". A key "loss_abc" with a count is looked up as "loss_n_abc". A
// counted key shorter than five characters would make substr throw.
std::string lossText(const i18n::Catalogue& texts, const import::FileLoss& loss) {
  if (!loss.count) return std::string(texts.lookup(loss.key));
  return texts.countForm("loss_n_" + loss.key.substr(5), *loss.count);
}

void printPreview(const i18n::Catalogue& texts, const ImportSource& source, const ImportPreview& p,
                  std::ostream& out) {
  out << texts.lookup("import_preview_title") << ": " << source.name << "\n"
      << texts.namedForm("import_preview_summary", {{"docs", p.docCount}, {"words", p.wordCount}})
      << "\n";
  if (p.recovered > 0) out << texts.countForm("import_preview_recovered", p.recovered) << "\n";
  if (p.snapshots > 0) out << texts.countForm("import_preview_snapshots", p.snapshots) << "\n";
  if (p.boldHeadings > 0) {
    out << texts.countForm("import_preview_bold_headings", p.boldHeadings) << "\n";
  }
  if (p.plainHeadings > 0) {
    out << texts.countForm("import_preview_plain_headings", p.plainHeadings) << "\n";
  }
  // Unlike the counts above, one is not worth a line here: a single piece means page breaks
  // divided nothing.
  if (p.pageBreakPieces > 1) {
    out << texts.countForm("import_preview_page_breaks", p.pageBreakPieces) << "\n";
  }
  if (p.gutenberg) out << texts.lookup("import_preview_gutenberg") << "\n";
  out << texts.lookup("import_preview_losses_title") << "\n";
  if (p.fileLosses.empty()) out << "  " << texts.lookup("import_preview_no_losses") << "\n";
  for (const auto& loss : p.fileLosses) out << "  " << lossText(texts, loss) << "\n";
  for (const std::string& title : p.titles) out << "# " << title << "\n";
}

void printReport(const i18n::Catalogue& texts, const std::vector<import::ReportSection>& report,
                 std::ostream& out) {
  if (report.empty()) return;
  out << texts.lookup("import_report_title") << "\n";
  for (const auto& section : report) {
    out << "  " << texts.lookup(section.titleKey) << "\n";
    for (const auto& item : section.items) {
      out << "    " << texts.lookup(item.key);
      if (item.count) out << ": " << texts.countForm("{n}", *item.count);
      out << "\n";
    }
  }
}

// Reads one path; prints why when nothing comes out.
int readOne(const std::string& path, const import::ReadContext& context,
            std::optional<ImportSource>& source, std::ostream& err, const i18n::Catalogue& texts) {
  import::ReadResult read = import::readPath(path, context);
  // Has to come before the general failure branch, which would also catch it and return 4 instead
  // of 2. The case is recognised by its message text, so the constant and the reader must stay in
  // step.
  if (!read.isOk() && read.status().message() == import::kNotScrivMessage) {
    err << "velisk import: " << texts.lookup("st_not_a_scriv") << ": " << path << "\n";
    return kExitNothing;
  }
  if (!read.isOk()) {
    import::ImportFailure failure = import::describeImportFailure(path, read.status());
    err << "velisk import: " << texts.lookup(import::failureStatusKey(failure.key)) << " "
        << failure.file << " (" << failure.key << ": " << read.status().message() << ")\n";
    return kExitReadFailure;
  }
  // A read can succeed and still hold no source; that counts as nothing to import rather than as a
  // read failure.
  if (!*read) {
    err << "velisk import: " << texts.lookup("st_import_unreadable") << ": " << path << "\n";
    return kExitNothing;
  }
  if ((*read)->kind == SourceKind::kUnsupported) {
    const std::string& format = (*read)->format;
    // Formats with export instructions in the catalogue. Each one listed needs three texts;
    // "pages" uses import_export_pages_1 to import_export_pages_3.
    bool exportFirst = format == "pages" || format == "doc" || format == "gdoc" || format == "pdf";
    err << "velisk import: " << texts.lookup("st_import_unsupported_kind") << " " << path << " ("
        << format << ")";
    if (exportFirst) {
      err << "; " << texts.lookup("import_export_title") << ":";
      for (int step = 1; step <= 3; ++step) {
        err << " " << texts.lookup("import_export_" + format + "_" + std::to_string(step));
      }
    }
    err << "\n";
    return kExitUnsupported;
  }
  // The source is filled only on the path that returns 0, which is why the caller may dereference
  // it after a zero code.
  source = std::move(*read);
  return 0;
}

// A tree read whole, as Markdown: a heading per node, a doc's text under it.
void printTree(const std::vector<import::ImportNode>& nodes, int level, std::ostream& out) {
  for (const import::ImportNode& node : nodes) {
    // Markdown has six heading levels, so deeper nodes stay at six: a node at level 8 still gets
    // "######".
    out << std::string(static_cast<std::size_t>(std::min(level, 6)), '#') << " " << node.title
        << "\n\n";
    // Children go one level deeper. A folder prints just its heading and children, and a doc
    // without text just its heading.
    if (node.isFolder()) {
      printTree(node.children, level + 1, out);
    } else if (!node.text.empty()) {
      out << node.text << "\n\n";
    }
  }
}

// Members are destroyed in reverse order, so active goes first and fs last. Keep that order: the
// box store holds pointers to fs, timers and status, and the active box is given pointers to boxes
// and storage. For the same reason a filled Box must stay where it is.
struct Box {
  std::unique_ptr<store::FileSystem> fs = store::newPosixFileSystem();
  store::TimerQueue timers;
  store::SaveStatusBoard status;
  std::unique_ptr<store::LocalStorage> storage;
  std::unique_ptr<store::DesktopBoxStore> boxes;
  std::unique_ptr<store::ActiveBox> active;
};

// Fills the caller's Box in place. With --box the file is opened directly and storage stays null;
// otherwise the data folder supplies both the local storage and the box path. On an error, members
// set so far remain and active is null.
Status openBox(const Options& o, Box& box) {
  std::string boxPath;
  if (o.box) {
    boxPath = *o.box;
  } else {
    Result<std::string> data = store::resolveDataFolder(o.dataFolder, store::processEnvironment());
    if (!data.isOk()) return data.status();
    box.storage = store::FileLocalStorage::open(box.fs.get(), store::localStoragePath(*data),
                                                std::chrono::system_clock::now());
    boxPath = store::defaultBoxPath(*data);
  }
  box.boxes =
      std::make_unique<store::DesktopBoxStore>(box.fs.get(), boxPath, &box.timers, &box.status);
  store::ActiveBoxEnv env;
  env.store = box.boxes.get();
  env.storage = box.storage.get();
  auto active = store::ActiveBox::start(std::move(env));
  if (!active.isOk()) return active.status();
  box.active = std::move(*active);
  return Status::ok();
}

}  // namespace

int runImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<Options> options = parse(args, err);
  if (!options) return kExitOther;
  i18n::Catalogue texts;
  import::ReadContext context;
  context.frontMatterTitle = std::string(texts.lookup("import_front_matter"));
  import::PlaceOptions place;
  place.boldAsHeadings = !options->onePiece;
  // Placing must use the same front matter title as reading did, so both take it from one lookup.
  place.frontMatterTitle = context.frontMatterTitle;
  place.recoveredTitle = std::string(texts.lookup("import_recovered_files"));

  std::vector<ImportSource> sources;
  for (const std::string& path : options->paths) {
    std::optional<ImportSource> source;
    // Returns at the first bad path, before a box is opened, so good paths listed ahead of it are
    // not imported either.
    if (int code = readOne(path, context, source, err, texts)) return code;
    sources.push_back(std::move(*source));
  }
  if (options->markdown) {
    for (const ImportSource& source : sources) {
      if (source.kind == SourceKind::kMarkdown) out << import::previewText(source);
      if (source.kind == SourceKind::kDocx) {
        // Converts with the heading choice that placing would use, so --one-piece affects this
        // output too.
        auto md =
            import::docxToMarkdown(source.bytes, {place.boldAsHeadings, source.frontMatterTitle});
        if (!md.isOk()) {
          auto failure = import::describeImportFailure(source.name, md.status());
          err << "velisk import: " << texts.lookup(import::failureStatusKey(failure.key)) << " "
              << failure.file << " (" << failure.key << ")\n";
          return kExitReadFailure;
        }
        out << *md << "\n";
      }
      // Files and tree are printed whatever the kind. Each file is introduced by its name in an
      // HTML comment, which stays invisible in rendered Markdown.
      for (const auto& file : source.files) {
        out << "<!-- " << file.name << " -->\n" << file.text << "\n";
      }
      if (source.tree) printTree(source.tree->nodes, 1, out);
    }
    return 0;
  }
  if (options->preview) {
    nlohmann::json all = nlohmann::json::array();
    for (const ImportSource& source : sources) {
      auto preview = import::previewImport(source, place);
      if (!preview.isOk()) {
        auto failure = import::describeImportFailure(source.name, preview.status());
        err << "velisk import: " << texts.lookup(import::failureStatusKey(failure.key)) << " "
            << failure.file << " (" << failure.key << ")\n";
        return kExitReadFailure;
      }
      if (options->json) {
        all.push_back(previewJson(source, *preview));
      } else {
        printPreview(texts, source, *preview, out);
      }
    }
    // One source prints as a bare object, several as an array. The import reports further down are
    // an array even for one source.
    if (options->json) out << (all.size() == 1 ? all[0] : all).dump(2) << "\n";
    return 0;
  }

  Box box;
  if (Status opened = openBox(*options, box); !opened.isOk()) {
    err << "velisk import: cannot open the box: " << opened.message() << "\n";
    return kExitOther;
  }
  int code = 0;
  nlohmann::json reports = nlohmann::json::array();
  for (const ImportSource& source : sources) {
    // The project is fetched again for each source instead of once before the loop. A skipped
    // source leaves the exit code alone, so repeating an import still ends with 0.
    if (!options->keepBoth && import::isDuplicateImport(*box.active->project(), source.name)) {
      err << "velisk import: " << texts.lookup("st_import_skipped") << " " << source.name << " ("
          << texts.namedForm("import_duplicate_message", {{"name", source.name}})
          << " --keep-both imports it again)\n";
      continue;
    }
    auto preview = import::previewImport(source, place);
    // A failed preview is passed on as a failed build, so preview, build and placing errors all
    // meet in one report below. It also means that preview holds a value wherever placed does.
    auto built = preview.isOk() ? import::buildImportTree(source, place)
                                : Result<import::BuiltTree>(preview.status());
    // Starts with the build's status. After a good build there is no outcome in it yet; the
    // callback below supplies one.
    Result<import::PlaceOutcome> placed = built.status();
    if (built.isOk()) {
      double now = std::chrono::duration<double, std::milli>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
      // The callback returns the placing status so that withImport learns of a failure, while the
      // outcome itself leaves through the captured variable.
      Status bracket = box.active->withImport([&](model::ProjectModel& model) {
        placed = import::placeImport(model, source, *built, {}, now);
        return placed.status();
      });
      // withImport can fail although placing did not report an error. Its status then replaces the
      // outcome; a failure from placing itself is kept, as it is the more precise one.
      if (!bracket.isOk() && placed.isOk()) placed = bracket;
    }
    if (!placed.isOk()) {
      auto failure = import::describeImportFailure(source.name, placed.status());
      err << "velisk import: " << texts.lookup(import::failureStatusKey(failure.key)) << " "
          << failure.file << " (" << failure.key << ": " << placed.status().message() << ")\n";
      // Later successes do not reset this, so one failed source makes the whole command return 1.
      code = kExitOther;
      continue;
    }
    auto report = import::buildImportReport(source, *preview, placed->wordsWritten,
                                            placed->snapshotsRecovered);
    if (options->json) {
      nlohmann::json sections = nlohmann::json::array();
      for (const auto& s : report) {
        nlohmann::json items = nlohmann::json::array();
        for (const auto& item : s.items) {
          // A missing count is written as null, so each item has the same two members.
          items.push_back({{"key", item.key},
                           {"count", item.count ? nlohmann::json(*item.count) : nlohmann::json()}});
        }
        sections.push_back({{"titleKey", s.titleKey}, {"items", items}});
      }
      reports.push_back({{"name", source.name},
                         {"folder", placed->folderId},
                         {"docs", placed->docs},
                         {"words", placed->wordsWritten},
                         {"mode", placed->modeSet},
                         {"seedTrashed", placed->seedTrashed},
                         {"report", sections}});
    } else {
      std::string summary = texts.namedForm(
          "import_preview_summary", {{"docs", placed->docs}, {"words", placed->wordsWritten}});
      // The catalogue text may end as a sentence, but here it goes inside parentheses.
      if (summary.ends_with('.')) summary.pop_back();
      out << texts.lookup("st_imported") << " " << source.name << " (" << summary << ")\n";
      if (!placed->modeSet.empty()) out << "mode: " << placed->modeSet << "\n";
      printReport(texts, report, out);
    }
  }
  if (options->json) out << reports.dump(2) << "\n";
  // Runs even after some sources failed, so that those already placed can be saved. A failure here
  // returns 1, though the reports have been printed by then.
  Status closed = box.active->close();
  if (!closed.isOk()) {
    err << "velisk import: the box was not saved: " << closed.message() << "\n";
    return kExitOther;
  }
  return code;
}

}  // namespace velisk::host
