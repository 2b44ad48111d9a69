// The reading view's figures over one Project view.
#include "shell/reading_summary.h"

#include <algorithm>

#include "model/markup.h"

namespace velisk::shell {
namespace {

std::string cardLineOf(const model::Node& doc) {
  std::optional<std::u16string> synopsis;
  if (doc.meta && doc.meta->synopsis) synopsis = model::utf8ToUtf16(*doc.meta->synopsis);
  model::SummarySubject subject;
  subject.isDoc = true;
  if (synopsis) subject.synopsis = *synopsis;
  subject.content = doc.content;
  return model::utf16ToUtf8(model::firstSentence(subject).text);
}

void appendContents(const model::Project& project, const std::string& root, bool inInbox,
                    std::vector<ContentsEntry>& contents) {
  for (const model::NodePtr& doc : docsUnder(project, root)) {
    contents.push_back({doc->id, doc->title, cardLineOf(*doc), inInbox});
  }
}

}  // namespace

ReadingLength readingLength(std::int64_t words, std::int64_t docs) {
  // With one doc, the Manuscript's words are that doc's.
  return {words, model::readingMinutes(words), docs == 1 && words >= kSingleBlockWords};
}

ReadingLength readingLength(const model::Project& project, model::WordCounter& counter) {
  std::vector<model::NodePtr> docs = docsUnder(project, project.rootId);
  std::int64_t words = 0;
  for (const model::NodePtr& doc : docs)
    words += counter.sceneWordCount(doc->id, doc->content, doc);
  return readingLength(words, static_cast<std::int64_t>(docs.size()));
}

std::vector<ContentsEntry> readingContents(const model::Project& project) {
  std::vector<ContentsEntry> contents;
  appendContents(project, project.rootId, false, contents);
  appendContents(project, project.inboxId, true, contents);
  return contents;
}

std::vector<RecurringName> shownRecurrences(const std::vector<RecurringName>& names,
                                            const std::vector<std::string>& dismissed) {
  std::vector<RecurringName> shown;
  for (const RecurringName& name : names) {
    if (shown.size() == kShownRecurrences) break;
    std::string text = model::utf16ToUtf8(name.name);
    if (std::find(dismissed.begin(), dismissed.end(), text) == dismissed.end()) {
      shown.push_back(name);
    }
  }
  return shown;
}

ReadingSummary readingSummary(const model::Project& project, const ReadingLength& length,
                              const std::vector<RecurringName>& names) {
  return {length, readingContents(project), shownRecurrences(names, project.dismissedRecurrences),
          project.dismissedRecurrences};
}

ReadingSummary readingSummary(const model::Project& project, model::WordCounter& counter,
                              const std::vector<RecurringName>& names) {
  return readingSummary(project, readingLength(project, counter), names);
}

}  // namespace velisk::shell
