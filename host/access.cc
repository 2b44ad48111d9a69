// The token, Host and Origin checks of the loopback server.
#include "access.h"

namespace velisk::host {
namespace {

// Decides whether a request may be served by testing Host, then Origin, then token; the first test
// that fails gives the verdict, so a request with several faults reports the earliest. The token
// comparison goes through all bytes even after a mismatch, so its duration does not tell how much
// of a guess was right; lengths that differ end it at once.
bool equalInConstantTime(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string tokenCookieName(std::uint16_t port) { return "velisk_token_" + std::to_string(port); }

AccessVerdict checkAccess(const HttpRequest& request, const AccessPolicy& policy, bool isUpgrade) {
  const std::string authority = "127.0.0.1:" + std::to_string(policy.port);
  auto host = request.header("host");
  if (!host || *host != authority) return AccessVerdict::kWrongHost;
  auto origin = request.header("origin");
  // An Origin that is present must match on plain requests too; a missing one is refused just for
  // an upgrade.
  if (origin ? *origin != "http://" + authority : isUpgrade) return AccessVerdict::kWrongOrigin;
  std::optional<std::string> token = queryValue(request.query, "token");
  if (!token) {
    if (auto cookies = request.header("cookie"))
      token = cookieValue(*cookies, tokenCookieName(policy.port));
  }
  if (!token) return AccessVerdict::kNoToken;
  // Without the empty test, an unset policy token would equal the empty value of "token=".
  if (policy.token.empty() || !equalInConstantTime(*token, policy.token))
    return AccessVerdict::kWrongToken;
  return AccessVerdict::kAllowed;
}

std::string_view accessVerdictName(AccessVerdict verdict) {
  switch (verdict) {
    case AccessVerdict::kAllowed:
      return "allowed";
    case AccessVerdict::kWrongHost:
      return "wrong host";
    case AccessVerdict::kWrongOrigin:
      return "wrong origin";
    case AccessVerdict::kNoToken:
      return "no token";
    case AccessVerdict::kWrongToken:
      return "wrong token";
  }
  return "unknown";
}

}  // namespace velisk::host
