// The reading view's figures over one Project view.
#include "shell/reading_summary.h"

#include <algorithm>

#include "model/markup.h"

namespace velisk::shell {
namespace {

// Hands both the synopsis and the text to firstSentence, converting the synopsis from UTF-8 and
// the result back to it. Whatever else is read here must also be compared in sameCard, or kept
// lines go stale.
std::string cardLineOf(const model::Node& doc) {
  std::optional<std::u16string> synopsis;
  if (doc.meta && doc.meta->synopsis) synopsis = model::utf8ToUtf16(*doc.meta->synopsis);
  model::SummarySubject subject;
  subject.isDoc = true;
  if (synopsis) subject.synopsis = *synopsis;
  subject.content = doc.content;
  return model::utf16ToUtf8(model::firstSentence(subject).text);
}

// Compares what cardLineOf reads and nothing else. A doc without meta and one whose meta has no
// synopsis count as the same; the title is left out because appendContents takes it from the doc
// itself.
bool sameCard(const model::Node& a, const model::Node& b) {
  bool noSynopsis = !(a.meta && a.meta->synopsis) && !(b.meta && b.meta->synopsis);
  bool sameSynopsis = noSynopsis || (a.meta && b.meta && a.meta->synopsis == b.meta->synopsis);
  return sameSynopsis && a.content == b.content;
}

void appendContents(const model::Project& project, const std::string& root, bool inInbox,
                    CardLines& lines, std::vector<ContentsEntry>& contents) {
  for (const model::NodePtr& doc : docsUnder(project, root)) {
    contents.push_back({doc->id, doc->title, lines.of(doc), inInbox});
  }
}

}  // namespace

// Answers from this pass first, then from the pass before if the doc is the same node or has the
// same synopsis and text, and otherwise works the line out. Within a pass an id is settled once,
// so a changed doc is noticed only after keepAskedOnly.
const std::string& CardLines::of(const model::NodePtr& doc) {
  auto asked = asked_.find(doc->id);
  if (asked != asked_.end()) return asked->second.text;
  auto kept = lines_.find(doc->id);
  if (kept != lines_.end() && (kept->second.doc == doc || sameCard(*kept->second.doc, *doc))) {
    // The newer node replaces the old one, so that the next pass can match by pointer before
    // comparing texts.
    kept->second.doc = doc;
    return asked_.emplace(doc->id, std::move(kept->second)).first->second.text;
  }
  return asked_.emplace(doc->id, Line{doc, cardLineOf(*doc)}).first->second.text;
}

void CardLines::keepAskedOnly() {
  lines_ = std::move(asked_);
  // A moved-from container has no promised content, so it is emptied explicitly.
  asked_.clear();
}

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

std::vector<ContentsEntry> readingContents(const model::Project& project, CardLines& lines) {
  std::vector<ContentsEntry> contents;
  appendContents(project, project.rootId, false, lines, contents);
  appendContents(project, project.inboxId, true, lines, contents);
  // Comes after both roots: called between them, it would drop the Inbox's kept lines before they
  // are asked for.
  lines.keepAskedOnly();
  return contents;
}

std::vector<ContentsEntry> readingContents(const model::Project& project) {
  CardLines lines;
  return readingContents(project, lines);
}

// Keeps the order of `names`. The limit counts the names shown, so a dismissed one does not use up
// a place.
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

// The dismissed names are handed on whole, including those that no longer recur.
ReadingSummary readingSummary(const model::Project& project, const ReadingLength& length,
                              const std::vector<RecurringName>& names, CardLines& lines) {
  return {length, readingContents(project, lines),
          shownRecurrences(names, project.dismissedRecurrences), project.dismissedRecurrences};
}

ReadingSummary readingSummary(const model::Project& project, model::WordCounter& counter,
                              const std::vector<RecurringName>& names) {
  CardLines lines;
  return readingSummary(project, readingLength(project, counter), names, lines);
}

}  // namespace velisk::shell
