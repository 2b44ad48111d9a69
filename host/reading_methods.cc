// The reading view's methods over the open box.
#include "host/reading_methods.h"

#include <memory>

#include "host/params.h"
#include "model/markup.h"
#include "shell/reading_summary.h"

namespace velisk::host {
namespace {

// What the summaries of one open box keep between requests. The length comes
// from the box's own word counts, made at opening and kept up to date.
struct ReadingState {
  shell::RecurrenceCache recurrences;
  shell::CardLines cardLines;
};

Json summaryJson(const shell::ReadingSummary& summary) {
  Json contents = Json::array();
  for (const shell::ContentsEntry& entry : summary.contents) {
    contents.push_back({{"id", entry.id},
                        {"title", entry.title},
                        {"cardLine", entry.cardLine},
                        {"inInbox", entry.inInbox}});
  }
  Json recurs = Json::array();
  for (const shell::RecurringName& name : summary.recurs) {
    // The names are held as UTF-16 and converted to UTF-8 here, while the contents' titles above
    // go in as they are.
    recurs.push_back({{"name", model::utf16ToUtf8(name.name)}, {"scenes", name.scenes}});
  }
  return Json{{"length",
               {{"words", summary.length.words},
                {"minutes", summary.length.minutes},
                {"singleBlock", summary.length.singleBlock}}},
              {"contents", std::move(contents)},
              {"recurs", std::move(recurs)},
              {"dismissed", summary.dismissed}};
}

// The name a dismiss or restore is about: a string that is not blank.
Result<std::string> nameParam(const Json& params) {
  // A missing or wrong parameter skips the blank test and goes out below with stringParam's own
  // error. The empty string counts as blank too, since find_first_not_of gives npos for it. A name
  // that passes keeps its outer spaces: " Anna " is not trimmed.
  auto name = stringParam(params, "name");
  if (name && name->find_first_not_of(" \t\n") == std::string::npos) {
    return Status::invalidArgument("needs a name that is not blank");
  }
  return name;
}

using RecurrenceChange = Status (model::ProjectModel::*)(const std::string&);

// Dismiss and restore share this path and differ only in the member function passed as `change`.
// The writable test comes first, so a box that refuses changes says so even when the name is bad
// too. The bump is reached only once the change has succeeded.
Result<Json> changeRecurrence(OpenBox* open, const Json& params, RecurrenceChange change) {
  store::ActiveBox& box = open->box();
  VELISK_RETURN_IF_ERROR(box.requireWritable());
  auto name = nameParam(params);
  if (!name) return name.status();
  VELISK_RETURN_IF_ERROR((box.lp().*change)(*name));
  box.bump();
  return Json::object();
}

}  // namespace

// The summary handler holds `state` by shared pointer, so the caches last as long as the handler
// does. `open` is a plain pointer and must outlive the handlers. Each request asks it for the box
// again instead of keeping a reference.
void addReadingMethods(Dispatcher& dispatcher, OpenBox* open) {
  auto state = std::make_shared<ReadingState>();
  dispatcher.add("reading.summary", [open, state](const Json&) -> Result<Json> {
    store::ActiveBox& box = open->box();
    const model::ProjectPtr& project = box.project();
    store::DerivedViewPtr counts = box.currentDerived();
    shell::ReadingLength length = shell::readingLength(counts->manuscriptWords, counts->scenes);
    return summaryJson(shell::readingSummary(*project, length, state->recurrences.names(project),
                                             state->cardLines));
  });
  dispatcher.add("recurs.dismiss", [open](const Json& params) {
    return changeRecurrence(open, params, &model::ProjectModel::dismissRecurrence);
  });
  dispatcher.add("recurs.restore", [open](const Json& params) {
    return changeRecurrence(open, params, &model::ProjectModel::restoreRecurrence);
  });
}

}  // namespace velisk::host
