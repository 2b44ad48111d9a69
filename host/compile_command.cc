/*
 * Compiles a box into a book from the command line and prints a summary or JSON. The arguments are
 * parsed first, then the project file is located and read, turned into a project and handed to the
 * compiler. Problems go to err and end the run early: exit code 2 for wrong arguments, 1 for a
 * failure in a later step, 0 when the book was printed. Nothing reaches out before the book has
 * compiled, so a reader of the output never sees half a result from a refused compile.
 */
#include "host/compile_command.h"

#include <optional>

#include "export/compile.h"
#include "model/markup.h"
#include "store/active_box.h"
#include "store/data_folder.h"

namespace velisk::host {
namespace {

// The optional fields stay unset when their option is missing, which is how runCompile tells "not
// given" from an empty value.
struct CompileArgs {
  std::optional<std::string> dataDir, box, scope;
  std::string preset = "manuscript-docx";
  bool json = false;
};

// Parses the arguments; an error text when one is wrong.
std::optional<std::string> parse(const std::vector<std::string>& args, CompileArgs& out) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that needs a value but stands last fails this test and drops to the final branch:
    // a trailing "--box" is reported as "unexpected argument: --box".
    bool hasValue = i + 1 < args.size();
    if (a == store::kDataFolderOption && hasValue) {
      // The increment steps over the value, so it is not read as an option of its own. A value
      // that looks like an option is still taken as the value, and a repeated option keeps the
      // last one.
      out.dataDir = args[++i];
    } else if (a == "--box" && hasValue) {
      out.box = args[++i];
    } else if (a == "--preset" && hasValue) {
      out.preset = args[++i];
    } else if (a == "--scope" && hasValue) {
      out.scope = args[++i];
    } else if (a == "--json") {
      out.json = true;
    } else {
      return "unexpected argument: " + a;
    }
  }
  // Checked after the loop, so the order of the two options does not matter.
  if (out.dataDir && out.box) return "give --data-dir or --box, not both";
  return std::nullopt;
}

// Needs book.preset to be set, since its id is printed.
void printText(const exporter::CompiledBook& book, std::ostream& out) {
  out << "title: " << book.identity.title << "\n"
      << "author: " << (book.identity.author.empty() ? "(none)" : book.identity.author) << "\n"
      << "language: " << book.identity.language << "\n"
      << "identifier: " << book.identity.identifier << "\n"
      << "preset: " << book.preset->id << "\n"
      << "words: " << book.words << "\n"
      << "chapters: " << book.chapters.size() << "\n";
  for (std::size_t i = 0; i < book.chapters.size(); ++i) {
    const exporter::Chapter& c = book.chapters[i];
    out << "  " << (i + 1) << ". ";
    // The label is left out with its dash when there is none: "1. Chapter 1 — Arrival (4 blocks)"
    // becomes "1. Arrival (4 blocks)".
    if (c.label) out << *c.label << " — ";
    out << (c.title.empty() ? "(untitled)" : c.title) << " (" << c.blocks.size() << " blocks)\n";
  }
  for (const exporter::ExportIssue& issue : book.issues) {
    out << "issue: " << issue.code << (issue.where.empty() ? "" : " \"" + issue.where + "\"")
        << "\n";
  }
}

}  // namespace

int runCompile(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CompileArgs options;
  if (auto problem = parse(args, options)) {
    err << "velisk compile: " << *problem << "\n";
    return 2;
  }
  std::string file;
  // A box given by path is used as it is, so no data folder has to be found for it.
  if (options.box) {
    file = *options.box;
  } else {
    Result<std::string> data =
        store::resolveDataFolder(options.dataDir, store::processEnvironment());
    if (!data.isOk()) {
      err << "velisk compile: no data folder: " << data.status().message() << "\n";
      return 1;
    }
    file = store::defaultBoxPath(*data);
  }
  // The project file is read as it stands: nothing is saved, moved or created.
  auto fs = store::newPosixFileSystem();
  store::TimerQueue timers;
  store::SaveStatusBoard status;
  // The reader is given pointers to the file system, the timers and the status board. They are
  // declared before it so that they are destroyed after it.
  store::DesktopBoxStore reader(fs.get(), file, &timers, &status);
  auto model = reader.openProjectFile(file, model::ModelEnv::system());
  if (!model.isOk()) {
    err << "velisk compile: cannot open " << file << ": " << model.status().message() << "\n";
    return 1;
  }
  model::ProjectPtr project = (*model)->toProject();
  exporter::CompileRequest request;
  // The preset name was not checked while parsing; it is passed on as typed, and a refusal by the
  // compiler ends in exit code 1.
  request.presetId = options.preset;
  request.from = options.scope;
  Result<exporter::CompiledBook> book = exporter::compileBook(*project, request);
  if (!book.isOk()) {
    err << "velisk compile: " << book.status().message() << "\n";
    return 1;
  }
  if (options.json) {
    out << exporter::compiledBookJson(*book) << "\n";
  } else {
    printText(*book, out);
  }
  return 0;
}

}  // namespace velisk::host
