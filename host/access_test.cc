// The token, Host and Origin checks, as a table.
#include "access.h"

#include <gtest/gtest.h>

namespace velisk::host {
namespace {

// Runs checkAccess over a table of requests that share one policy, a token of 32 characters on
// port 4242, and compares the verdicts. The refused rows each spoil one part of an otherwise good
// request, so that a wrong verdict points at one test. As Host is judged before Origin and Origin
// before the token, a row for a later test needs valid values for the earlier ones.
TEST(Access, TokenHostAndOriginDecide) {
  const AccessPolicy policy{"0123456789abcdef0123456789abcdef", 4242};
  const std::string token = policy.token;
  // Built with tokenCookieName, so the name carries the port: a server on 4243 would not look up
  // velisk_token_4242.
  const std::string cookie = tokenCookieName(4242) + "=" + token;
  struct Case {
    const char* name;
    std::string query;
    std::vector<std::pair<std::string, std::string>> headers;
    // Passed as isUpgrade: with false a missing Origin is accepted, with true it is refused.
    bool upgrade;
    AccessVerdict verdict;
  };
  const std::string host = "127.0.0.1:4242";
  const std::string origin = "http://127.0.0.1:4242";
  // The token rows cover the edges of the comparison: 31 of the 32 characters fail on length
  // alone, 32 zeros fail on content, and an empty value counts as a token given, so it is
  // kWrongToken and not kNoToken. "bad" beside a good cookie is refused because the cookie is read
  // only when the query has no token.
  const Case kCases[] = {
      {"page with token", "token=" + token, {{"host", host}}, false, AccessVerdict::kAllowed},
      {"asset with cookie",
       "",
       {{"host", host}, {"cookie", "x=1; " + cookie}},
       false,
       AccessVerdict::kAllowed},
      {"same-origin fetch",
       "",
       {{"host", host}, {"cookie", cookie}, {"origin", origin}},
       false,
       AccessVerdict::kAllowed},
      {"socket with token",
       "token=" + token,
       {{"host", host}, {"origin", origin}},
       true,
       AccessVerdict::kAllowed},
      {"socket with cookie",
       "",
       {{"host", host}, {"origin", origin}, {"cookie", cookie}},
       true,
       AccessVerdict::kAllowed},
      {"no token", "", {{"host", host}}, false, AccessVerdict::kNoToken},
      {"wrong token",
       "token=" + std::string(32, '0'),
       {{"host", host}},
       false,
       AccessVerdict::kWrongToken},
      {"token prefix",
       "token=" + token.substr(0, 31),
       {{"host", host}},
       false,
       AccessVerdict::kWrongToken},
      {"empty token", "token=", {{"host", host}}, false, AccessVerdict::kWrongToken},
      {"a wrong query token is not saved by the cookie",
       "token=bad",
       {{"host", host}, {"cookie", cookie}},
       false,
       AccessVerdict::kWrongToken},
      {"another port's cookie",
       "",
       {{"host", host}, {"cookie", tokenCookieName(4243) + "=" + token}},
       false,
       AccessVerdict::kNoToken},
      {"no host", "token=" + token, {}, false, AccessVerdict::kWrongHost},
      {"localhost name",
       "token=" + token,
       {{"host", "localhost:4242"}},
       false,
       AccessVerdict::kWrongHost},
      {"other port",
       "token=" + token,
       {{"host", "127.0.0.1:4243"}},
       false,
       AccessVerdict::kWrongHost},
      {"rebound name",
       "token=" + token,
       {{"host", "evil.example:4242"}},
       false,
       AccessVerdict::kWrongHost},
      {"socket without origin",
       "token=" + token,
       {{"host", host}},
       true,
       AccessVerdict::kWrongOrigin},
      {"socket from another site",
       "token=" + token,
       {{"host", host}, {"origin", "http://evil.example"}},
       true,
       AccessVerdict::kWrongOrigin},
      {"socket from localhost",
       "token=" + token,
       {{"host", host}, {"origin", "http://localhost:4242"}},
       true,
       AccessVerdict::kWrongOrigin},
      {"socket from https",
       "token=" + token,
       {{"host", host}, {"origin", "https://127.0.0.1:4242"}},
       true,
       AccessVerdict::kWrongOrigin},
      {"opaque origin",
       "token=" + token,
       {{"host", host}, {"origin", "null"}},
       false,
       AccessVerdict::kWrongOrigin},
  };
  for (const Case& c : kCases) {
    HttpRequest request;
    request.query = c.query;
    // The names are stored as written, in the lower case that checkAccess asks for.
    for (const auto& [name, value] : c.headers) request.headers[name] = value;
    // Compared by name so that a failure prints words; this works because the five names differ.
    EXPECT_EQ(accessVerdictName(checkAccess(request, policy, c.upgrade)),
              accessVerdictName(c.verdict))
        << c.name;
  }
}

}  // namespace
}  // namespace velisk::host
