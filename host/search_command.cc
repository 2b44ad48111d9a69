// The command-line search and replace, over the same search core as the
// window.
#include "host/search_command.h"

#include "command_box.h"

#include <optional>

#include "i18n/catalogue.h"
#include "model/markup.h"
#include "search/replace.h"
#include "search/search.h"
#include "store/active_box.h"
#include "store/data_folder.h"

namespace velisk::host {
namespace {

struct Options {
  std::vector<std::string> words;  // the query, then the replacement
  std::optional<std::string> dataFolder;
  search::Scope scope = search::Scope::kBookAndLoosePages;
};

// Arguments that do not begin with "--" become words, in their order, and the callers check how
// many there are. An option given twice keeps its last value. A final "--scope" without a value
// fails the `i + 1` test and ends as an unexpected argument.
Result<Options> readOptions(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == store::kDataFolderOption && i + 1 < args.size()) {
      options.dataFolder = args[++i];
    } else if (args[i] == "--scope" && i + 1 < args.size()) {
      auto scope = search::scopeFromName(args[++i]);
      // The library scope is refused with the same message as an unknown name. `i` has already
      // moved on to the value, so the message quotes "library" and not "--scope".
      if (!scope || *scope == search::Scope::kLibrary) {
        return Status::invalidArgument("unknown scope: " + args[i]);
      }
      options.scope = *scope;
    } else if (args[i].rfind("--", 0) == 0) {
      return Status::invalidArgument("unexpected argument: " + args[i]);
    } else {
      options.words.push_back(args[i]);
    }
  }
  return options;
}

// Tabs separate the columns of a result and a newline ends it, so both become spaces in the
// snippet: "a\nb\tc" is printed as "a b c".
std::string oneLine(std::u16string_view text) {
  std::u16string line(text);
  for (char16_t& c : line) {
    if (c == u'\n' || c == u'\t') c = u' ';
  }
  return model::utf16ToUtf8(line);
}

// Without a stored language, or with a code that languageFromCode does not know, the default
// catalogue gives the label.
std::string replaceLabel(const store::LocalStorage& storage, const std::string& query,
                         const std::string& replacement) {
  i18n::Catalogue catalogue;
  std::optional<std::string> code = storage.get(i18n::kLanguageStorageKey);
  if (auto language = code ? i18n::languageFromCode(*code) : std::nullopt) {
    catalogue = i18n::Catalogue(*language);
  }
  std::string trimmed = query;
  // For "  chat " the first erase removes two characters and the second cuts from index 4, leaving
  // "chat". For a blank query the first erase gets npos and empties the string; the second then
  // gets npos + 1, which is 0, and has nothing to cut. The replacement keeps its spaces.
  trimmed.erase(0, trimmed.find_first_not_of(" \t\n"));
  trimmed.erase(trimmed.find_last_not_of(" \t\n") + 1);
  return catalogue.namedForm("cp_before_replace",
                             {{"query", trimmed}, {"replacement", replacement}});
}

}  // namespace

// The exit code follows grep: 0 with hits, 1 without, 2 when the arguments are wrong or the box
// cannot be opened.
int runSearch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto options = readOptions(args);
  if (!options.isOk() || options->words.size() != 1) {
    err << "velisk search: "
        << (options.isOk() ? std::string("needs one query") : options.status().message()) << "\n";
    return 2;
  }
  CommandBox opened;
  if (Status status = openCommandBox(options->dataFolder, opened); !status.isOk()) {
    err << "velisk search: " << status.message() << "\n";
    return 2;
  }
  search::FieldCache cache;
  const model::Project& project = *opened.box->project();
  auto hits =
      search::searchHits(project, model::utf8ToUtf16(options->words[0]), options->scope, cache);
  for (const search::Hit& hit : hits) {
    out << (hit.title.empty() ? "(untitled)" : hit.title) << "\t" << search::whereName(hit.where)
        << "\t" << oneLine(hit.snippet) << "\n";
  }
  (void)opened.box->close();
  return hits.empty() ? 1 : 0;
}

// Code 2 is returned before anything is changed; 1 means that the replace, the closing or the save
// failed. No match is no failure: the change block is skipped, no checkpoint is made, and the
// totals print as zeros.
int runReplace(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto options = readOptions(args);
  if (!options.isOk() || options->words.size() != 2) {
    err << "velisk replace: "
        << (options.isOk() ? std::string("needs a query and a replacement")
                           : options.status().message())
        << "\n";
    return 2;
  }
  CommandBox opened;
  if (Status status = openCommandBox(options->dataFolder, opened); !status.isOk()) {
    err << "velisk replace: " << status.message() << "\n";
    return 2;
  }
  const std::string& query = options->words[0];
  const std::string& replacement = options->words[1];
  search::FieldCache cache;
  search::Rewrite rewrite =
      search::replaceAll(*opened.box->project(), model::utf8ToUtf16(query),
                         model::utf8ToUtf16(replacement), options->scope, cache);
  if (!rewrite.changes.empty()) {
    std::string label = replaceLabel(*opened.storage, query, replacement);
    auto checkpoint =
        opened.box->lp().applyRewrite(rewrite.changes, label, store::TimerQueue::systemNowMs());
    if (!checkpoint.isOk()) {
      err << "velisk replace: " << checkpoint.status().message() << "\n";
      return 1;
    }
    opened.box->bump();
    out << "checkpoint: " << label << "\n";
  }
  out << "replaced: " << rewrite.total << " in " << rewrite.changes.size() << " scenes\n";
  // The box is closed before the save state is read, so the "save:" line and the exit code report
  // where saving stood after closing. Even with a clean close, the code is 0 only when that state
  // is kSaved.
  Status closed = opened.box->close();
  out << "save: " << store::saveStateName(opened.status.current().state) << "\n";
  if (!closed.isOk()) {
    err << "velisk replace: " << closed.message() << "\n";
    return 1;
  }
  return opened.status.current().state == store::SaveState::kSaved ? 0 : 1;
}

}  // namespace velisk::host
