/*
 * Checks the reading view's figures and the cache of recurring names against small books built
 * through ProjectModel. Each test edits a model, takes a fresh view with toProject and compares
 * the result with fixed values or with the same figures worked out from nothing. That second
 * comparison is what guards the two caches, CardLines and RecurrenceCache: they live across
 * several views of one model, and a stale entry shows as a difference.
 */
#include "shell/reading_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "model/project_model.h"

namespace velisk::shell {
namespace {

// The counter is shared, so copies of the number source go on from one another instead of
// repeating. Multiplying by an odd constant modulo 2^64 keeps the numbers distinct, and the clock
// stands still, so runs are repeatable.
model::ModelEnv fixedEnv() {
  auto next = std::make_shared<std::uint64_t>(1);
  return {[next] { return (*next)++ * 0x9E3779B97F4A7C15ull; }, [] { return 1.7e12; }};
}

// Builds one sentence: a count of 3 gives "word word word.".
std::u16string wordsText(int count) {
  std::u16string text;
  for (int i = 0; i < count; ++i) text += i == 0 ? u"word" : u" word";
  return text + u".";
}

// 5000 words in 25 minutes makes 200 a minute. The flag is true because there is a single doc and
// it reaches kSingleBlockWords.
TEST(ReadingLength, OneLongDocCameInOnePiece) {
  auto model = model::ProjectModel::create(fixedEnv());
  ASSERT_TRUE(model->addDoc(model->rootId(), "", wordsText(5000)));
  model::WordCounter counter;
  EXPECT_EQ(readingLength(*model->toProject(), counter), (ReadingLength{5000, 25, true}));
}

// 2500 words and the three outside the %% note make 2503; the 900 captured ones would have made
// 3403. Two docs rule out the single-block flag, whatever their length.
TEST(ReadingLength, WordsMinutesAndSeveralDocs) {
  auto model = model::ProjectModel::create(fixedEnv());
  std::string chapter = *model->addFolder(model->rootId(), "One");
  ASSERT_TRUE(model->addDoc(chapter, "a", wordsText(2500)));
  ASSERT_TRUE(model->addDoc(chapter, "b", u"Three more words %%not these%%"));
  ASSERT_TRUE(model->capture(wordsText(900)));  // the Inbox does not count
  model::WordCounter counter;
  EXPECT_EQ(readingLength(*model->toProject(), counter), (ReadingLength{2503, 13, false}));

  auto empty = model::ProjectModel::create(fixedEnv());
  EXPECT_EQ(readingLength(*empty->toProject(), counter), (ReadingLength{0, 0, false}));
  // A single doc, but far too short for the flag. One word still takes a whole minute, where an
  // empty book takes none.
  ASSERT_TRUE(empty->addDoc(empty->rootId(), "", u"Short."));
  EXPECT_EQ(readingLength(*empty->toProject(), counter), (ReadingLength{1, 1, false}));
}

// The folder's two docs come before the loose one beside the folder, and the Inbox comes last. The
// card lines cover a heading passed over, a text with no full stop, a synopsis standing in for an
// empty text, and a note cut out of a sentence.
TEST(ReadingContents, ManuscriptThenInboxDepthFirstWithCardLines) {
  auto model = model::ProjectModel::create(fixedEnv());
  std::string one = *model->addFolder(model->rootId(), "One");
  std::string first = *model->addDoc(one, "Arrival", u"# Heading\nShe came back. Then left.");
  std::string second = *model->addDoc(one, "", u"No title here");
  std::string loose = *model->addDoc(model->rootId(), "Loose", u"");
  model::MetaPatch synopsis;
  synopsis.synopsis = std::optional<std::string>("What changes.");
  ASSERT_TRUE(model->setMeta(loose, synopsis));
  std::string note = *model->capture(u"An idea %%aside%% for later.");
  EXPECT_EQ(readingContents(*model->toProject()),
            (std::vector<ContentsEntry>{{first, "Arrival", "She came back.", false},
                                        {second, "", "No title here", false},
                                        {loose, "Loose", "What changes.", false},
                                        {note, "", "An idea for later.", true}}));
}

TEST(ReadingContents, KeptCardLinesFollowEachChangedTextOrSynopsis) {
  auto model = model::ProjectModel::create(fixedEnv());
  std::string a = *model->addDoc(model->rootId(), "A", u"First words here. More.");
  std::string b = *model->addDoc(model->rootId(), "B", u"Other words. Then.");
  CardLines lines;
  // The first pass fills `lines`, so the later one has something to reuse wrongly.
  EXPECT_EQ(readingContents(*model->toProject(), lines), readingContents(*model->toProject()));
  model::MetaPatch synopsis;
  synopsis.synopsis = std::optional<std::string>("A synopsis now.");
  // One doc changes only its synopsis and the other only its text, so each half of the comparison
  // in CardLines is needed to pass.
  ASSERT_TRUE(model->setMeta(a, synopsis));
  ASSERT_TRUE(model->setContent(b, u"New opening. Then."));
  std::vector<ContentsEntry> kept = readingContents(*model->toProject(), lines);
  EXPECT_EQ(kept, readingContents(*model->toProject()));
  EXPECT_EQ(kept[0].cardLine, "A synopsis now.");
  EXPECT_EQ(kept[1].cardLine, "New opening.");
}

// Sixteen names, Ana to Pna, with Bna dismissed: the twelve shown are Ana and then Cna to Mna. Had
// the dismissed name used up a place, the last would be Lna. "Zed" matches nothing and changes
// nothing.
TEST(ShownRecurrences, FirstTwelveNotDismissed) {
  std::vector<RecurringName> names;
  for (char16_t c = u'A'; c <= u'P'; ++c) names.push_back({std::u16string(1, c) + u"na", 2});
  std::vector<RecurringName> shown = shownRecurrences(names, {"Bna", "Zed"});
  ASSERT_EQ(shown.size(), kShownRecurrences);
  EXPECT_EQ(shown.front().name, u"Ana");
  EXPECT_EQ(shown[1].name, u"Cna");
  EXPECT_EQ(shown.back().name, u"Mna");
}

// The texts need their length: they hold 13 distinct lower-case words, so up to 2.6 words may be
// capitalised mid-sentence before names are given up altogether. Anna and Bram make two. Both
// recur in the cache's list, and only the summary leaves Bram out.
TEST(ReadingSummary, DismissedNamesLeaveWhatRecurs) {
  auto model = model::ProjectModel::create(fixedEnv());
  ASSERT_TRUE(model->addDoc(model->rootId(), "", u"the rain fell on Anna and Bram by the mill"));
  ASSERT_TRUE(model->addDoc(model->rootId(), "", u"the wind rose over Anna and Bram at the mill"));
  ASSERT_TRUE(model->dismissRecurrence("Bram"));
  model::ProjectPtr project = model->toProject();
  RecurrenceCache cache;
  model::WordCounter counter;
  ReadingSummary summary = readingSummary(*project, counter, cache.names(project));
  EXPECT_EQ(summary.recurs, (std::vector<RecurringName>{{u"Anna", 2}}));
  EXPECT_EQ(summary.dismissed, std::vector<std::string>{"Bram"});
}

TEST(RecurrenceCache, ComputesAgainOnlyWhenTextsChange) {
  auto model = model::ProjectModel::create(fixedEnv());
  std::string a = *model->addDoc(model->rootId(), "", u"the rain fell on Anna by the old mill");
  ASSERT_TRUE(model->addDoc(model->rootId(), "", u"the wind rose over Anna at the mill"));
  RecurrenceCache cache;
  EXPECT_EQ(cache.names(model->toProject()), (std::vector<RecurringName>{{u"Anna", 2}}));
  EXPECT_EQ(cache.names(model->toProject()).size(), 1u);
  ASSERT_TRUE(model->setTitle(a, "Renamed"));  // a new view, the same texts
  EXPECT_EQ(cache.names(model->toProject()).size(), 1u);
  EXPECT_EQ(cache.computations(), 1u);
  // Anna and Cleo now stand in one doc each, and a name needs two, so the list is empty.
  ASSERT_TRUE(model->setContent(a, u"the rain fell on Cleo by the old mill"));
  EXPECT_EQ(cache.names(model->toProject()), std::vector<RecurringName>{});
  EXPECT_EQ(cache.computations(), 2u);
}

// Six rounds of four edits: insert into the first doc, replace the second's text, add one to the
// Inbox, trash the first. The list is back at four docs after each round, and all the starting
// docs are gone by the end. After each step the cache must equal a reading from nothing.
TEST(RecurrenceCache, KeptUpDocByDocItAgreesWithReadingEverything) {
  auto model = model::ProjectModel::create(fixedEnv());
  const std::u16string lines[] = {
      u"the rain fell on Anna by the old mill", u"Bram saw the wind rise over Anna and Cleo",
      u"and then Cleo ran past Bram to the sea", u"a dull day: nobody came, not even anna",
      u"%%Dora is a note%% the mill stood still"};
  std::vector<std::string> docs;
  for (int i = 0; i < 4; ++i) docs.push_back(*model->addDoc(model->rootId(), "", lines[i]));
  RecurrenceCache cache;
  // Counts the steps with at least one name expected; without it the test could pass by comparing
  // empty lists throughout.
  int named = 0;
  auto everything = [&] {
    model::ProjectPtr project = model->toProject();
    std::vector<std::u16string_view> texts;
    for (const model::NodePtr& doc : bookDocs(*project)) texts.push_back(doc->content);
    return recurringNames(texts);
  };
  for (int step = 0; step < 24; ++step) {
    // Five leaves a remainder of one when divided by four, so with four docs the insertion falls
    // on the first and the replacement on the second.
    const std::string& doc = docs[static_cast<std::size_t>(step * 5) % docs.size()];
    switch (step % 4) {
      case 0:
        ASSERT_TRUE(model->insertText(doc, 0, u"Then Anna said "));
        break;
      case 1:
        ASSERT_TRUE(model->setContent(doc, lines[static_cast<std::size_t>(step) % 5]));
        break;
      case 2:
        docs.push_back(
            *model->addDoc(model->inboxId(), "", lines[static_cast<std::size_t>(step) % 5]));
        break;
      default:
        ASSERT_TRUE(model->trash(docs.front()));
        docs.erase(docs.begin());
        break;
    }
    std::vector<RecurringName> expected = everything();
    EXPECT_EQ(cache.names(model->toProject()), expected) << "step " << step;
    named += expected.empty() ? 0 : 1;
  }
  EXPECT_GT(named, 0);  // the names came and went
}

// Words that leave the book pile up as ids until the cache starts again on a
// new lexicon; the names stay those of reading everything.
TEST(RecurrenceCache, ManyWordsComeAndGoAndTheNamesStayRight) {
  // Only the first doc changes. Each round swaps its thousand made-up words for new ones, while
  // Anna stays in both docs and must keep her count of 2.
  auto model = model::ProjectModel::create(fixedEnv());
  std::string a = *model->addDoc(model->rootId(), "", u"the rain fell on Anna by the mill");
  ASSERT_TRUE(model->addDoc(model->rootId(), "", u"the wind rose over Anna at the mill"));
  RecurrenceCache cache;
  std::u16string base = u"the rain fell on Anna by the mill";
  for (int round = 0; round < 80; ++round) {
    std::u16string text = base;
    for (int i = 0; i < 1000; ++i) {
      text += u" w";
      // Writes the number in base 26, lowest digit first, so different numbers give different
      // words: 27 becomes "wbb". Zero adds no digit and leaves a lone "w", which is too short to
      // be counted.
      for (int n = round * 1000 + i; n > 0; n /= 26) text += static_cast<char16_t>(u'a' + n % 26);
    }
    ASSERT_TRUE(model->setContent(a, text));
    ASSERT_EQ(cache.names(model->toProject()), (std::vector<RecurringName>{{u"Anna", 2}}));
  }
  // With Anna left in one doc only, the name must go, even after all the words that passed
  // through.
  ASSERT_TRUE(model->setContent(a, u"nobody came by the mill"));
  EXPECT_EQ(cache.names(model->toProject()), std::vector<RecurringName>{});
}

}  // namespace
}  // namespace velisk::shell
