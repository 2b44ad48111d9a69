// The small part of HTTP/1.1 the loopback server speaks: reading a request
// head (GET with no body), the parts of its target, and writing a response.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace velisk::host {

// Larger request heads are refused.
inline constexpr std::size_t kMaxRequestHeadBytes = 16 * 1024;

struct HttpRequest {
  std::string method;   // "GET"
  std::string target;   // as sent: "/ws?token=ab"
  std::string path;     // percent-decoded: "/ws"
  std::string query;    // after '?', raw
  std::string version;  // "HTTP/1.1"
  // Header names in lower case; repeated headers joined with ", ".
  std::map<std::string, std::string, std::less<>> headers;

  // The header's value, or std::nullopt.
  std::optional<std::string_view> header(std::string_view lowerName) const;
};

// A parsed head and how many bytes of the input it took.
struct ParsedHead {
  HttpRequest request;
  std::size_t headBytes;
};

// Reads the request head at the start of `bytes`. std::nullopt while the head
// is incomplete (no blank line yet, and below the size limit). Errors
// (kInvalidArgument): a head above kMaxRequestHeadBytes, a malformed request
// line or header, a version other than HTTP/1.0 or 1.1, a target that is not
// an absolute path, a bad percent escape, a NUL in the path, or a body
// announced by Content-Length or Transfer-Encoding.
Result<std::optional<ParsedHead>> parseRequestHead(std::string_view bytes);

// The value of `name` in a query string ("a=1&token=x"), percent-decoded
// ('+' is a space); std::nullopt when absent or badly escaped.
std::optional<std::string> queryValue(std::string_view query, std::string_view name);

// The value of the cookie `name` in a Cookie header ("a=1; b=2").
std::optional<std::string> cookieValue(std::string_view cookies, std::string_view name);

// A response: status line, the headers given, Content-Length, and the body.
std::string httpResponse(int status, std::string_view reason,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         std::string_view body);

}  // namespace velisk::host
