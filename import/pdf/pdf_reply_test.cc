// The parent's checking of what the PDF reader's children write: a child
// taken over by a hostile file may send anything.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "import/pdf.h"
#include "pdf_reply.h"

namespace velisk::import {
namespace {

// One frame, its length in front.
struct Frame {
  // Holds the kind and fields without the length, which framed() works out at the end; a test can
  // therefore stop adding fields anywhere and still get a correct length prefix.
  std::string bytes;
  explicit Frame(char kind) : bytes(1, kind) {}
  Frame& u32(std::uint32_t v) { return raw(&v, sizeof v); }
  Frame& number(double v) { return raw(&v, sizeof v); }
  Frame& text(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    bytes += s;
    return *this;
  }
  // Writes the fields in the order parseWords reads them: text, x, y, width, size, flags. The y of
  // 700, the width of 20 and the zero flags are fixed because no test here varies them.
  Frame& word(std::string_view s, double x = 72, double size = 12) {
    text(s).number(x).number(700).number(20).number(size);
    bytes += '\0';
    return *this;
  }
  // Appends the value's memory as it stands, which matches the memcpy on the reading side.
  Frame& raw(const void* p, std::size_t n) {
    bytes.append(static_cast<const char*>(p), n);
    return *this;
  }
  std::string framed() const {
    auto n = static_cast<std::uint32_t>(bytes.size());
    return std::string(reinterpret_cast<const char*>(&n), sizeof n) + bytes;
  }
};

std::string head(std::uint32_t pages, std::string_view title = "") {
  return Frame(kPdfFrameHead).u32(pages).text(title).framed();
}
std::string page(std::uint32_t index, std::string_view word = "word") {
  return Frame(kPdfFramePage).u32(index).u32(1).word(word).framed();
}

struct Collected {
  // collect overwrites this on both of its ways out, so no test sees the starting value.
  Result<PdfDocumentInfo> info = Status::ok();
  std::map<std::size_t, std::vector<PdfItem>> pages;
};

// The replies of the children, each given a byte at a time.
Collected collect(const std::vector<std::string>& replies) {
  Collected out;
  PdfPageSink sink = [&](std::size_t p, std::vector<PdfItem> items) {
    out.pages[p] = std::move(items);
  };
  // The cap of 100 pages is what makes head(101) fail below. The sink is a named local declared
  // before the collector, which only refers to it.
  PdfReplyCollector collector(replies.size(), 100, sink);
  for (std::size_t r = 0; r < replies.size(); ++r) {
    for (char c : replies[r]) {
      // One byte per call makes every frame arrive in pieces, length prefix included, so the
      // waiting in take is exercised by all the tests.
      Status s = collector.take(r, std::string_view(&c, 1));
      if (!s.isOk()) {
        out.info = s;
        return out;
      }
    }
  }
  out.info = collector.finish();
  return out;
}

TEST(PdfReply, HandsOnEveryPageOfChildrenSharingADocument) {
  // The second child sends its head after pages 0 and 2 have come, so this also covers keeping
  // their marks through the second resize. Its title is empty and must not wipe out "A Title".
  Collected c = collect({head(3, "A Title") + page(0) + page(2), head(3) + page(1, "two")});
  ASSERT_TRUE(c.info.isOk()) << c.info.status().message();
  EXPECT_EQ(c.info->pages, 3u);
  EXPECT_EQ(c.info->title, "A Title");
  ASSERT_EQ(c.pages.size(), 3u);
  EXPECT_EQ(c.pages[1].at(0).str, "two");
  EXPECT_EQ(c.pages[1].at(0).x, 72);
}

TEST(PdfReply, MakesTextValidAndNumbersFinite) {
  double inf = std::numeric_limits<double>::infinity();
  // 0xFF can't occur in UTF-8, so it comes back as the three bytes of U+FFFD; the infinite x and
  // the NaN size both become 0.
  std::string odd = Frame(kPdfFramePage).u32(0).u32(1).word("ab\xFF", inf, std::nan("")).framed();
  Collected c = collect({head(1) + odd});
  ASSERT_TRUE(c.info.isOk());
  const PdfItem& item = c.pages[0].at(0);
  EXPECT_EQ(item.str, "ab\xEF\xBF\xBD");
  EXPECT_EQ(item.x, 0);
  EXPECT_EQ(item.size, 0);
}

TEST(PdfReply, RefusesAReplyNoHonestChildWrites) {
  // Claims five words but carries one, so reading the length of the second word fails.
  std::string wordless = Frame(kPdfFramePage).u32(0).u32(5).word("one").framed();
  // The text claims 1000 bytes and the frame ends right after that claim.
  std::string longText = Frame(kPdfFramePage).u32(0).u32(1).u32(1000).framed();
  // With no words to read, the extra u32 is left over and the atEnd check fails.
  std::string trailing = Frame(kPdfFramePage).u32(0).u32(0).u32(7).framed();
  struct Case {
    const char* what;
    std::vector<std::string> replies;
    std::string_view message;
  };
  // Some cases fail inside take and others only in finish. The reply cut short keeps 9 bytes of a
  // page frame, the 4 of the prefix and 5 of the 50 it announces, so nothing is wrong until finish
  // finds bytes still pending.
  for (const Case& c : std::vector<Case>{
           {"a page before the head", {page(0) + head(1)}, kPdfUnreadableMessage},
           {"a page past the count", {head(1) + page(1)}, kPdfUnreadableMessage},
           {"a page twice", {head(2) + page(0) + page(0) + page(1)}, kPdfUnreadableMessage},
           {"more words than the frame holds", {head(1) + wordless}, kPdfUnreadableMessage},
           {"a text longer than its frame", {head(1) + longText}, kPdfUnreadableMessage},
           {"bytes after the words", {head(1) + trailing}, kPdfUnreadableMessage},
           {"more pages than bytes", {head(101)}, kPdfUnreadableMessage},
           {"two heads", {head(1) + head(1) + page(0)}, kPdfUnreadableMessage},
           {"children disagreeing", {head(2) + page(0), head(3) + page(1)}, kPdfUnreadableMessage},
           {"a page missing", {head(2) + page(0)}, kPdfUnreadableMessage},
           {"a reply cut short", {head(1) + page(0).substr(0, 9)}, kPdfUnreadableMessage},
           {"a child that said nothing", {head(1) + page(0), ""}, kPdfUnreadableMessage},
           {"an empty frame", {std::string(4, '\0')}, kPdfUnreadableMessage},
           {"an unknown kind", {Frame('?').framed()}, kPdfUnreadableMessage},
           {"a locked file", {Frame(kPdfFrameLocked).framed()}, kPdfLockedMessage},
       }) {
    Collected got = collect(c.replies);
    ASSERT_FALSE(got.info.isOk()) << c.what;
    // Compared by prefix because finish adds ": the reader stopped" when a child ended early.
    EXPECT_TRUE(got.info.status().message().starts_with(c.message))
        << c.what << ": " << got.info.status().message();
  }
}

}  // namespace
}  // namespace velisk::import
