// Reading request heads, query values and cookies.
#include "http.h"

#include <gtest/gtest.h>

namespace velisk::host {
namespace {

// Checks the request parser on whole, unfinished and malformed heads, then the query and cookie
// lookups and the response text. The parser has three outcomes, and the tests keep them apart: an
// error, success with an empty optional while more bytes are needed, and success with a parsed
// head. The tests are independent and share no state.
TEST(HttpRequestHead, ReadsAWholeHeadAndLeavesWhatFollows) {
  const std::string head =
      "GET /assets/main%2Ejs?token=ab%20c&x HTTP/1.1\r\n"
      "Host: 127.0.0.1:8080\r\n"
      "Accept:text/html \r\n"
      "X-Twice: a\r\nx-twice: b\r\n\r\n";
  // The joined string is gone after this statement; the request stays usable because its fields
  // are strings of their own, not views.
  Result<std::optional<ParsedHead>> parsed = parseRequestHead(head + "rest");
  ASSERT_TRUE(parsed && *parsed) << parsed.status().toString();
  const HttpRequest& request = (*parsed)->request;
  // "rest" isn't counted, so a caller knows where the bytes after the head begin.
  EXPECT_EQ((*parsed)->headBytes, head.size());
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.path, "/assets/main.js");
  EXPECT_EQ(request.query, "token=ab%20c&x");
  EXPECT_EQ(request.header("host"), "127.0.0.1:8080");
  EXPECT_EQ(request.header("accept"), "text/html");
  EXPECT_EQ(request.header("x-twice"), "a, b");
  EXPECT_FALSE(request.header("cookie"));
}

TEST(HttpRequestHead, WaitsForTheBlankLine) {
  // The last case ends in a complete header line, yet the blank line that closes the head is still
  // to come.
  for (std::string partial : {"", "GET / HTTP/1.1", "GET / HTTP/1.1\r\nHost: x\r\n"}) {
    Result<std::optional<ParsedHead>> parsed = parseRequestHead(partial);
    // The first check is for no error, the second for no head yet; both must hold for a caller to
    // go on reading.
    ASSERT_TRUE(parsed) << partial;
    EXPECT_FALSE(*parsed) << partial;
  }
}

TEST(HttpRequestHead, RefusesMalformedHeads) {
  // Each entry breaks one rule. The two oversized heads reach different checks: the one with a
  // blank line is measured once its end is found, the other while its end is still awaited.
  const std::string kCases[] = {
      "GET /\r\n\r\n",                                          // no version
      "GET  / HTTP/1.1\r\n\r\n",                                // two spaces
      "GET / HTTP/2\r\n\r\n",                                   // version
      "G(T / HTTP/1.1\r\n\r\n",                                 // method token
      "GET http://evil/ HTTP/1.1\r\n\r\n",                      // absolute form
      "GET ../etc HTTP/1.1\r\n\r\n",                            // not a path
      "GET /a%2 HTTP/1.1\r\n\r\n",                              // cut escape
      "GET /a%zz HTTP/1.1\r\n\r\n",                             // bad escape
      "GET /a%00b HTTP/1.1\r\n\r\n",                            // NUL in the path
      "GET /a\x7f HTTP/1.1\r\n\r\n",                            // control byte
      "GET / HTTP/1.1\r\nNoColon\r\n\r\n",                      // header line
      "GET / HTTP/1.1\r\n: empty\r\n\r\n",                      // empty header name
      "GET / HTTP/1.1\r\nBad Name: v\r\n\r\n",                  // space in a name
      "POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc",        // body
      "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",  // body
      "GET / HTTP/1.1\r\nX: " + std::string(kMaxRequestHeadBytes, 'a') + "\r\n\r\n",
      "GET / HTTP/1.1\r\nX: " + std::string(kMaxRequestHeadBytes, 'a'),  // too large, unfinished
  };
  for (const std::string& head : kCases) {
    // Asks only for an error, not for which one, so a new case can pass for the wrong reason if it
    // breaks a second rule. The text is cut to keep oversized cases readable.
    EXPECT_FALSE(parseRequestHead(head)) << head.substr(0, 60);
  }
}

TEST(HttpQueryAndCookies, FindValuesByName) {
  // The escaped "%2B" comes out as a plus, while the bare '+' comes out as a space.
  EXPECT_EQ(queryValue("a=1&token=x%2By+z", "token"), "x+y z");
  EXPECT_EQ(queryValue("token", "token"), "");
  // Names must match whole: "tokens" doesn't answer for "token".
  EXPECT_EQ(queryValue("tokens=1&a=2", "token"), std::nullopt);
  EXPECT_EQ(queryValue("token=%zz", "token"), std::nullopt);
  EXPECT_EQ(cookieValue("a=1; velisk_token_8=abc ;b=2", "velisk_token_8"), "abc");
  EXPECT_EQ(cookieValue("a=1", "b"), std::nullopt);
}

TEST(HttpResponse, CarriesLengthExceptOnASwitch) {
  EXPECT_EQ(httpResponse(200, "OK", {{"A", "b"}}, "hi"),
            "HTTP/1.1 200 OK\r\nA: b\r\nContent-Length: 2\r\n\r\nhi");
  // With status 101 the blank line follows the status line directly, with not even a zero length
  // between them.
  EXPECT_EQ(httpResponse(101, "Switching Protocols", {}, ""),
            "HTTP/1.1 101 Switching Protocols\r\n\r\n");
}

}  // namespace
}  // namespace velisk::host
