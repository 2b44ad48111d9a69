#include "host/text_channel.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <random>

namespace velisk::host {
namespace {

using model::Splices;
using model::Tie;

// The counter is shared, so copies of the function continue one sequence, and the time stands
// still. With seeded random numbers, a failing seed can be repeated.
model::ModelEnv fixedEnv() {
  auto counter = std::make_shared<std::uint64_t>(0x77);
  return model::ModelEnv{[counter] { return ++*counter; }, [] { return 1.7e12; }};
}

// A page as the protocol asks it to behave: it applies its own edits at
// once, keeps at most one set of splices unacknowledged per text (later
// edits wait, composed), ignores the echo of its own, and moves the others'
// over what it has not had acknowledged. Going away (`flush`), it sends the
// waiting edits at once, to follow its unanswered splice.
struct Page {
  struct Sent {
    std::uint64_t rev;
    Splices splices;
    std::optional<std::uint64_t> after;
  };
  std::string client;
  std::u16string text;
  std::uint64_t rev = 0;
  std::deque<Splices> unanswered;  // sent, in order: at most the splice and what follows it
  // The revision the one unanswered splice was made on, while edits may follow it.
  std::optional<std::uint64_t> followable;
  std::optional<Splices> buffer;
  std::deque<Json> inbox;  // events and answers, in the order the core sent them
  std::deque<Sent> sent;   // requests not yet at the core

  void send(Splices splices) {
    unanswered.push_back(splices);
    followable = rev;
    sent.push_back({rev, std::move(splices), std::nullopt});
  }
  void edit(const Splices& splices) {
    ASSERT_TRUE(model::applySplices(text, splices));
    if (unanswered.empty()) {
      send(splices);
    } else {
      buffer = buffer ? model::composeSplices(*buffer, splices) : splices;
    }
  }
  void flush() {
    if (!followable || !buffer) return;
    sent.push_back({rev, *buffer, followable});
    followable.reset();
    unanswered.push_back(std::move(*buffer));
    buffer.reset();
  }
  void receive(const Json& message) {
    if (message.contains("rev") && !message.contains("doc")) {  // the answer
      rev = message["rev"];
      unanswered.pop_front();
      followable.reset();
      if (unanswered.empty() && buffer) {
        send(std::move(*buffer));
        buffer.reset();
      }
      return;
    }
    if (message["client"] == client) return;  // our own edit, answered next
    Splices theirs = *splicesFromJson(message["splices"]);
    auto moveOver = [&theirs](Splices& mine) {
      Splices moved = model::transformSplices(theirs, mine, Tie::kMineFirst);
      mine = model::transformSplices(mine, theirs, Tie::kTheirsFirst);
      theirs = std::move(moved);
    };
    for (Splices& mine : unanswered) moveOver(mine);
    if (buffer) moveOver(*buffer);
    ASSERT_TRUE(model::applySplices(text, theirs));
    rev = message["rev"];
  }
};

Splices randomEdit(std::mt19937& random, std::size_t length) {
  std::uint32_t at = std::uniform_int_distribution<std::uint32_t>(0, length)(random);
  // Limited to what follows `at`, so the edit always fits the text. It may also be empty, with
  // nothing removed or inserted.
  std::uint32_t del = std::min<std::uint32_t>(random() % 3, length - at);
  std::u16string ins(random() % 3, u'a');
  for (char16_t& c : ins) c = static_cast<char16_t>(u'a' + random() % 26);
  return {{at, del, ins}};
}

TEST(TextChannel, PagesAndTheCoreConvergeWhateverTheOrderOfDelivery) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 random(seed);
    auto model = model::ProjectModel::create(fixedEnv());
    std::string doc = *model->addDoc(model->rootId(), "", u"It was a dark night.");
    Peers peers;
    TextChannel channel(model.get(), &peers);
    std::vector<Page> pages(3);
    for (std::size_t i = 0; i < pages.size(); ++i) {
      pages[i].client = "page-" + std::to_string(i);
      pages[i].text = model->text(doc);
      peers.add(i + 1, [&pages, i](const std::string& text) {
        pages[i].inbox.push_back(Json::parse(text)["p"]);
      });
    }
    auto step = [&](bool editsAllowed) {
      Page& page = pages[random() % pages.size()];
      switch (editsAllowed ? random() % 7 : 1 + random() % 2) {
        case 0:
          page.edit(randomEdit(random, page.text.size()));
          break;
        case 1:
          if (!page.sent.empty()) {
            Page::Sent request = page.sent.front();
            page.sent.pop_front();
            auto now = channel.apply(doc, request.rev, request.splices, page.client, request.after);
            ASSERT_TRUE(now) << now.status().toString();
            page.inbox.push_back(Json{{"rev", *now}});
          }
          break;
        case 2:
          if (!page.inbox.empty()) {
            Json message = page.inbox.front();
            page.inbox.pop_front();
            page.receive(message);
          }
          break;
        case 3: {  // the core changes the text itself: a restore, another device
          std::u16string text = model->text(doc);
          ASSERT_TRUE(model::applySplices(text, randomEdit(random, text.size())));
          ASSERT_TRUE(model->setContent(doc, text).isOk());
          break;
        }
        case 4:  // undo, but never so far back that the scene goes
          model->undo();
          if (!model->toProject()->node(doc)) model->redo();
          break;
        case 5:
          page.flush();
          break;
        default:
          break;
      }
    };
    for (int i = 0; i < 400; ++i) step(true);
    bool busy = true;
    while (busy) {
      for (int i = 0; i < 50; ++i) step(false);
      busy = false;
      for (const Page& page : pages) busy |= !page.sent.empty() || !page.inbox.empty();
    }
    for (const Page& page : pages) {
      EXPECT_EQ(page.text, model->text(doc)) << "seed " << seed << ", " << page.client;
      EXPECT_EQ(page.rev, channel.revision(doc));
    }
  }
}

TEST(TextChannel, RevisionsTheChannelNeverGaveOrHasForgottenAreRefused) {
  auto model = model::ProjectModel::create(fixedEnv());
  std::string doc = *model->addDoc(model->rootId(), "", u"x");
  Peers peers;
  TextChannel channel(model.get(), &peers);
  EXPECT_EQ(channel.apply(doc, 1, {{0, 0, u"a"}}, "p").status().code(),
            StatusCode::kInvalidArgument);
  // Makes one edit more than the log keeps, so revision 0 is just out of reach.
  for (std::size_t i = 0; i <= TextChannel::kKeptEdits; ++i) {
    ASSERT_TRUE(channel.apply(doc, channel.revision(doc), {{0, 0, u"a"}}, "p"));
  }
  EXPECT_EQ(channel.apply(doc, 0, {{0, 0, u"a"}}, "p").status().code(), StatusCode::kNotFound);
  // The revision is current; it is the position, far past the end of the text, that is refused.
  EXPECT_EQ(channel.apply(doc, channel.revision(doc), {{9999, 0, u"a"}}, "p").status().code(),
            StatusCode::kInvalidArgument);
}

TEST(TextChannel, SplicesInJson) {
  EXPECT_EQ(*splicesFromJson(Json::parse(R"([{"at": 2, "del": 1, "ins": "é"}, {"at": 0}])")),
            (Splices{{2, 1, u"é"}, {0, 0, u""}}));
  // In turn: not an array, no "at", a negative and a fractional position, text that is a number,
  // and a position beyond 32 bits.
  for (const char* bad : {R"({})", R"([{"del": 1}])", R"([{"at": -1}])", R"([{"at": 1.5}])",
                          R"([{"at": 1, "ins": 3}])", R"([{"at": 9999999999}])"}) {
    EXPECT_FALSE(splicesFromJson(Json::parse(bad))) << bad;
  }
  // The removal and the insertion at 3 join in one splice. The position is then 5, and keeping 4
  // more puts the second splice at 9.
  EXPECT_EQ(
      splicesOfDelta(
          {{3, 0, u"", {}}, {0, 2, u"", {}}, {0, 0, u"ab", {}}, {4, 0, u"", {}}, {0, 0, u"c", {}}}),
      (Splices{{3, 2, u"ab"}, {9, 0, u"c"}}));
}

}  // namespace
}  // namespace velisk::host
