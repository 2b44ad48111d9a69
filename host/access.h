// Who may talk to the loopback server: the per-launch token, the Host header
// and, for a WebSocket upgrade, the Origin. Anything else is refused with 403.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "http.h"

namespace velisk::host {

// The name of the cookie that carries the token after the first page load,
// per port so that two servers on one machine keep their own.
std::string tokenCookieName(std::uint16_t port);

struct AccessPolicy {
  std::string token;   // hex
  std::uint16_t port;  // the port the server listens on
};

enum class AccessVerdict {
  kAllowed,
  kWrongHost,    // Host is not 127.0.0.1:port
  kWrongOrigin,  // an Origin that is not http://127.0.0.1:port, or none on an upgrade
  kNoToken,      // the token is neither in the query nor in the cookie
  kWrongToken,
};

// Whether `request` may be served. The token comes from the query's "token"
// when present, otherwise from the cookie; it is compared in constant time.
// `isUpgrade`: the request asks for a WebSocket, which requires an Origin.
AccessVerdict checkAccess(const HttpRequest& request, const AccessPolicy& policy, bool isUpgrade);

std::string_view accessVerdictName(AccessVerdict verdict);

}  // namespace velisk::host
