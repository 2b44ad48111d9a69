/*
 * Builds small projects in memory and checks what searching, matching, replacing, occurrences,
 * quick open and chips return for them. A test fills a ProjectModel, takes a snapshot with
 * toProject() and passes that to the functions under test; after an edit it takes another
 * snapshot. Where a test needs a FieldCache it uses one for its calls, so later calls meet entries
 * that earlier ones left behind. Pure text rules run from tables of cases instead, without a
 * model.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/project_model.h"
#include "search/chips.h"
#include "search/occurrences.h"
#include "search/quick_open.h"
#include "search/replace.h"
#include "search/search.h"

namespace velisk::search {
namespace {

model::ModelEnv fixedEnv() {
  // The counter is shared, so copies of the function go on with one sequence, and a const call can
  // still advance it. The multiplier is odd, so different counts give different products modulo
  // 2^64.
  auto next = std::make_shared<std::uint64_t>(1);
  return {[next] { return (*next)++ * 0x9E3779B97F4A7C15ull; }, [] { return 1.7e12; }};
}

std::u16string slice(std::u16string_view text, model::Utf16Range range) {
  return std::u16string(text.substr(range.start, range.end - range.start));
}

TEST(SearchHits, FieldsPlacesAndScopes) {
  auto model = model::ProjectModel::create(fixedEnv());
  std::string chapter = *model->addFolder(model->rootId(), "One");
  std::string a = *model->addDoc(chapter, "Le jardin", u"Il pleuvait sur le toit.");
  std::string b = *model->addDoc(chapter, "", u"Rien ici %%penser au Jardin%% vraiment.");
  // The accents, the ligature and the curly apostrophe are here to be found by plain "ete",
  // "COEUR" and "l'ami" below.
  std::string c = *model->addDoc(chapter, "Été", u"Un cœur simple, l’ami fidèle.");
  model::MetaPatch synopsis;
  synopsis.synopsis = std::optional<std::string>("Un toit qui fuit");
  ASSERT_TRUE(model->setMeta(c, synopsis));
  std::string loose = *model->capture(u"jardin d'hiver");
  // Holds the word in both title and text, so it would surface if trashed docs were searched.
  std::string trashed = *model->addDoc(chapter, "jardin", u"jardin");
  ASSERT_TRUE(model->trash(trashed));
  model::ProjectPtr project = model->toProject();
  FieldCache cache;

  auto hits = searchHits(*project, u"jardin", Scope::kBookAndLoosePages, cache);
  ASSERT_EQ(hits.size(), 3u);  // never the trashed one
  EXPECT_EQ(hits[0].id, a);
  EXPECT_EQ(hits[0].where, Where::kTitle);
  EXPECT_FALSE(hits[0].range);
  EXPECT_EQ(hits[0].snippet, u"Il pleuvait sur le toit.");
  EXPECT_EQ(hits[1].id, b);
  EXPECT_EQ(hits[1].where, Where::kNote);
  EXPECT_EQ(slice(project->node(b)->content, *hits[1].range), u"Jardin");
  EXPECT_EQ(hits[1].snippet, u"penser au Jardin");
  // Marks count from the start of the snippet, not of the content: "penser au " is 10 units and
  // "Jardin" 6.
  EXPECT_EQ(hits[1].marks, (std::vector<model::Utf16Range>{{10, 16}}));
  EXPECT_EQ(hits[2].id, loose);
  EXPECT_EQ(searchHits(*project, u"jardin", Scope::kBook, cache).size(), 2u);

  // Two terms: one in the title, one in the text; the text is the place.
  hits = searchHits(*project, u" ete  COEUR ", Scope::kBook, cache);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].where, Where::kText);
  EXPECT_EQ(slice(project->node(c)->content, *hits[0].range), u"cœur");
  // Text before synopsis, synopsis before nothing.
  hits = searchHits(*project, u"toit", Scope::kBook, cache);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[1].where, Where::kSynopsis);
  EXPECT_EQ(hits[1].snippet, u"Un toit qui fuit");
  EXPECT_EQ(searchHits(*project, u"l'ami", Scope::kBook, cache)[0].id, c);
  EXPECT_TRUE(searchHits(*project, u"   ", Scope::kBook, cache).empty());
}

TEST(SearchHits, SnippetsAreCutWithEllipses) {
  auto model = model::ProjectModel::create(fixedEnv());
  std::u16string text =
      u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa    needle bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
  std::string doc = *model->addDoc(model->rootId(), "", text);
  FieldCache cache;
  auto hits = searchHits(*model->toProject(), u"needle", Scope::kBook, cache);
  ASSERT_EQ(hits.size(), 1u);
  // The 24 units before the match are 20 letters and 4 spaces, and the spaces shrink to one after
  // the cut. The 24 after it are a space and 23 letters.
  EXPECT_EQ(hits[0].snippet, u"…aaaaaaaaaaaaaaaaaaaa needle bbbbbbbbbbbbbbbbbbbbbbb…");
  (void)doc;
}

TEST(FieldCache, FieldsAreComputedAgainOnlyForChangedDocs) {
  auto model = model::ProjectModel::create(fixedEnv());
  std::string a = *model->addDoc(model->rootId(), "", u"one");
  std::string b = *model->addDoc(model->rootId(), "", u"two");
  FieldCache cache;
  model::ProjectPtr first = model->toProject();
  const DocFields* before = &cache.fields(first->nodePtr(a));
  const DocFields* other = &cache.fields(first->nodePtr(b));
  ASSERT_TRUE(model->setContent(a, u"three"));
  model::ProjectPtr second = model->toProject();
  // Only a was edited, so b must get back the entry made for the first snapshot.
  EXPECT_EQ(&cache.fields(second->nodePtr(b)), other);
  EXPECT_NE(cache.fields(second->nodePtr(a)).text.source, before->text.source);
}

// The found member lists the matched slices in text order, in the spelling of the source rather
// than of the query.
struct MatchCase {
  const char16_t* text;
  const char16_t* query;
  MatchOptions options;
  std::vector<const char16_t*> found;
};

TEST(MatchesIn, WholeWordsCaseAndAccents) {
  const MatchOptions words{};
  const MatchOptions parts{false, false, false};
  const MatchOptions cased{false, true, true};
  const MatchOptions accented{true, true, false};
  // In the mon_chat row an underscore or a digit beside the match makes it part of a longer word.
  // In the %% row the match inside the note is dropped and those on both sides stay. In the "oui!"
  // row the query has no space before the mark, yet both spaced forms are found and the slice
  // includes the space.
  const MatchCase cases[] = {
      {u"Le chat, le chaton et le Chat.", u"chat", words, {u"chat", u"Chat"}},
      {u"Le chat, le chaton et le Chat.", u"chat", parts, {u"chat", u"chat", u"Chat"}},
      {u"Le chat, le chaton et le Chat.", u"Chat", cased, {u"Chat"}},
      {u"Il a été là, ete.", u"été", words, {u"été", u"ete"}},
      {u"Il a été là, ete.", u"été", accented, {u"été"}},
      {u"l’ami et l'ami", u"l'ami", words, {u"l’ami", u"l'ami"}},
      {u"mon_chat chat2 chat", u"chat", words, {u"chat"}},
      {u"oui\u202F! et oui !", u"oui!", words, {u"oui\u202F!", u"oui !"}},
      {u"un chat %%le chat%% chat", u"chat", words, {u"chat", u"chat"}},
      {u"cœur et coeur", u"COEUR", words, {u"cœur", u"coeur"}},
      {u"rien", u"  ", words, {}},
  };
  for (const MatchCase& c : cases) {
    model::Node doc;
    doc.kind = model::NodeKind::kDoc;
    doc.content = c.text;
    DocFields fields = docFields(doc);
    std::vector<std::u16string> found;
    for (const model::Utf16Range& range : matchesIn(fields, c.query, c.options)) {
      found.push_back(slice(doc.content, range));
    }
    std::vector<std::u16string> wanted(c.found.begin(), c.found.end());
    std::u16string text = c.text;
    EXPECT_EQ(found, wanted) << std::string(text.begin(), text.end());
  }
}

TEST(WithCaseOf, TheReplacementTakesTheMatchsCaseWhenTypedInLowerCase) {
  struct Case {
    const char16_t* replacement;
    const char16_t* matched;
    const char16_t* result;
  };
  // The capital in "Médor" keeps it as typed, a lone "A" counts as capitalised rather than all
  // capitals, and an empty replacement stays empty.
  const Case cases[] = {{u"chien", u"chat", u"chien"},       {u"chien", u"Chat", u"Chien"},
                        {u"chien", u"CHAT", u"CHIEN"},       {u"Médor", u"chat", u"Médor"},
                        {u"élan", u"Été", u"Élan"},          {u"chien", u"A", u"Chien"},
                        {u"le chien", u"CHAT", u"LE CHIEN"}, {u"", u"Chat", u""}};
  for (const Case& c : cases) EXPECT_EQ(withCaseOf(c.replacement, c.matched), c.result);
}

TEST(ReplaceAll, PlanTotalsAndTexts) {
  auto model = model::ProjectModel::create(fixedEnv());
  std::string a = *model->addDoc(model->rootId(), "", u"Chat. Le chat et le chaton. %%un chat%%");
  std::string b = *model->addDoc(model->rootId(), "", u"Pas de félin.");
  std::string loose = *model->capture(u"un chat perdu");
  model::ProjectPtr project = model->toProject();
  FieldCache cache;
  ReplacePlan plan = replacePlan(*project, u"chat", Scope::kBook, cache);
  ASSERT_EQ(plan.entries.size(), 1u);
  EXPECT_EQ(plan.entries[0].id, a);
  // "Chat" and "chat" count; "chaton" is a longer word and the last one is inside a note.
  EXPECT_EQ(plan.total, 2u);
  EXPECT_EQ(replacePlan(*project, u"chat", Scope::kBookAndLoosePages, cache).total, 3u);
  EXPECT_EQ(replacePlan(*project, u"chat", Scope::kLibrary, cache).total, 0u);
  Rewrite rewrite = replaceAll(*project, u"chat", u"chien", Scope::kBookAndLoosePages, cache);
  EXPECT_EQ(rewrite.total, 3u);
  // Three docs are in scope, but the one without a match gets no change.
  ASSERT_EQ(rewrite.changes.size(), 2u);
  EXPECT_EQ(rewrite.changes[0].content, u"Chien. Le chien et le chaton. %%un chat%%");
  EXPECT_EQ(rewrite.changes[1].id, loose);
  EXPECT_EQ(rewrite.changes[1].content, u"un chien perdu");
  (void)b;
}

TEST(Occurrences, ExcerptsWithinTheLineAndKeysThatSurviveEditsElsewhere) {
  auto model = model::ProjectModel::create(fixedEnv());
  std::string chapter = *model->addFolder(model->rootId(), "One");
  std::string a = *model->addDoc(chapter, "A", u"first line\nun chat ici, un chat ici\nlast");
  model::ProjectPtr project = model->toProject();
  FieldCache cache;
  auto found = occurrencesIn(reviewDocs(*project, Scope::kBook, std::nullopt), u"chat", {}, cache);
  ASSERT_EQ(found.size(), 2u);
  // The excerpt stops at the line break, so "first line" is left out though it is close by.
  EXPECT_EQ(found[0].excerpt.before, u"un ");
  EXPECT_EQ(found[0].excerpt.match, u"chat");
  EXPECT_EQ(found[0].excerpt.after, u" ici, un chat ici");
  EXPECT_EQ(found[1].excerpt.before, u"un chat ici, un ");
  // Both matches share word and line, so the key has to tell repeats apart.
  EXPECT_NE(found[0].key, found[1].key);
  EXPECT_EQ(reviewDocs(*project, Scope::kBook, chapter).size(), 1u);

  ASSERT_TRUE(model->setContent(a, u"new opening\nfirst line\nun chat ici, un chat ici\nlast"));
  auto after = occurrencesIn(reviewDocs(*model->toProject(), Scope::kBook, std::nullopt), u"chat",
                             {}, cache);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].key, found[0].key);
  EXPECT_EQ(after[1].key, found[1].key);
  // "new opening" and its line break are 12 units, put in front of everything; the start moves
  // from 14 to 26 while the keys hold.
  EXPECT_EQ(after[0].start, found[0].start + 12);
}

TEST(FindMatches, PartsOfWordsAcrossScenesListedUpToTheLimit) {
  auto model = model::ProjectModel::create(fixedEnv());
  std::u16string many;
  for (int i = 0; i < 175; ++i) many += u"un Chaton. ";
  std::string a = *model->addDoc(model->rootId(), "", many);
  std::string b = *model->addDoc(model->rootId(), "", many + u"%%chat%%");
  model::ProjectPtr project = model->toProject();
  FieldCache cache;
  FindList list = findMatches(docsUnder(*project, project->rootId), u"chat", cache);
  // Each doc gives 175 places, the note's "chat" not included, so places has 350 while shown stops
  // at 200. Places 0 to 174 belong to the first doc, which makes 175 the first of b.
  EXPECT_EQ(list.places.size(), 350u);
  EXPECT_EQ(list.shown.size(), 200u);
  EXPECT_EQ(list.shown[175].id, b);
  EXPECT_EQ(list.places.back().id, b);
  (void)a;
}

TEST(QuickOpen, RecentFirstThenScoredWithTitlesAhead) {
  auto model = model::ProjectModel::create(fixedEnv());
  std::string part = *model->addFolder(model->rootId(), "Part");
  std::string chapter = *model->addFolder(part, "Chapter 2");
  std::string one = *model->addDoc(chapter, "Arrival", u"");
  // Untitled: its first line with text, without the indent, serves as the title below.
  std::string two = *model->addDoc(chapter, "", u"\n  chez elle, enfin\nrest");
  std::string three = *model->addDoc(chapter, "Chapter 2", u"");
  std::string gone = *model->addDoc(chapter, "Chapter 2 old", u"");
  ASSERT_TRUE(model->trash(gone));
  model::ProjectPtr project = model->toProject();

  // The unknown id is passed over, the recent docs keep the order given, and the remaining doc
  // follows.
  auto blank = quickOpen(*project, u"", {three, "missing", one});
  ASSERT_EQ(blank.size(), 3u);
  EXPECT_EQ(blank[0].id, three);
  EXPECT_EQ(blank[1].id, one);
  EXPECT_EQ(blank[2].id, two);
  EXPECT_EQ(blank[0].context, u"Part › Chapter 2");

  // The letters need only appear in order, so "ch2" finds "Chapter 2". "Arrival" is not found
  // through its folder's name, and the trashed title stays out.
  auto typed = quickOpen(*project, u"ch2", {});
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_EQ(typed[0].id, three);
  // "che" runs together in "chez" and is scattered in "Chapter 2", yet the titled doc comes first.
  typed = quickOpen(*project, u"che", {});
  ASSERT_EQ(typed.size(), 2u);
  EXPECT_EQ(typed[0].id, three);  // titled: +100
  EXPECT_EQ(typed[1].title, u"chez elle, enfin");
  EXPECT_EQ(quickOpen(*project, u"che", {two})[0].id, three);  // +1 does not beat +100
  EXPECT_TRUE(quickOpen(*project, u"zzz", {}).empty());

  auto folders = folderMatches(*project, u"ch");
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].id, chapter);
}

TEST(Chips, TagsSortedAndNamesMostMentionedFirst) {
  auto model = model::ProjectModel::create(fixedEnv());
  ASSERT_TRUE(model->addDoc(model->rootId(), "", u"#war [[Anna]] and [[Boris]] #love"));
  ASSERT_TRUE(model->capture(u"[[Boris]] again #idea"));
  std::string gone = *model->addDoc(model->rootId(), "", u"#trashed [[Zoe]]");
  ASSERT_TRUE(model->trash(gone));
  model::RefsCache refs;
  Chips chips = chipsOf(*model->toProject(), refs);
  EXPECT_EQ(chips.tags, (std::vector<std::u16string>{u"idea", u"love", u"war"}));
  // Two mentions, one of them on the loose page, put Boris ahead of Anna, whom alphabetical order
  // would put first.
  EXPECT_EQ(chips.names, (std::vector<std::u16string>{u"Boris", u"Anna"}));
}

}  // namespace
}  // namespace velisk::search
