// Parsing HTTP/1.1 request heads for the loopback server.
#include "http.h"

#include <algorithm>
#include <cctype>

namespace velisk::host {
namespace {

// Turns raw bytes into an HttpRequest, finds values in query strings and Cookie headers, and
// builds response text. parseRequestHead can be called again on growing input: it gives an empty
// optional until the blank line is there, then takes the request line and the headers in turn, and
// stops at the first breach with the error made here. The path is decoded during parsing, but the
// query stays raw, so that queryValue can split it before decoding. Nothing is kept between calls.
Status bad(std::string_view what) {
  return Status::invalidArgument("bad HTTP request: " + std::string(what));
}

// Strips only spaces and tabs, so a stray CR or LF stays in the value for later checks to find.
// The result is a view into the caller's text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool isTokenChar(char c) {
  // The cast matters because isalnum is undefined for negative values, which a plain char can
  // hold.
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes `s`; `plusIsSpace` for query values.
std::optional<std::string> percentDecode(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      // Both digits must be there: in "a%2" the '%' is at 1 and 1 + 2 reaches the size 3, so the
      // escape is cut short.
      if (i + 2 >= s.size()) return std::nullopt;
      int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // "%2E" gives 2 * 16 + 14 = 46, a dot. The index then skips the two digits, and the loop's
      // own step passes the '%'.
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (s[i] == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

// The name must already be in lower case, as the keys are: "Host" finds nothing. The view points
// into this request's map and lasts only as long as that entry stays unchanged.
std::optional<std::string_view> HttpRequest::header(std::string_view lowerName) const {
  auto it = headers.find(lowerName);
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

Result<std::optional<ParsedHead>> parseRequestHead(std::string_view bytes) {
  std::size_t end = bytes.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    // Bounds the wait as well: input without a blank line is refused once it passes the limit, so
    // a caller needn't buffer without end.
    if (bytes.size() > kMaxRequestHeadBytes) return bad("head too large");
    return std::optional<ParsedHead>();
  }
  if (end + 4 > kMaxRequestHeadBytes) return bad("head too large");
  std::string_view head = bytes.substr(0, end);
  ParsedHead parsed{{}, end + 4};
  HttpRequest& request = parsed.request;

  // With no headers there is no line break: lineEnd is npos, the whole head is the request line
  // and the header loop never runs.
  std::size_t lineEnd = head.find("\r\n");
  std::string_view line = head.substr(0, lineEnd);
  std::size_t sp1 = line.find(' ');
  std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  // Exactly two spaces are allowed. In "GET / HTTP/1.1" they are at 3 and 5, which leaves a target
  // of 5 - 3 - 1 = 1 character.
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) {
    return bad("request line");
  }
  request.method = std::string(line.substr(0, sp1));
  request.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  request.version = std::string(line.substr(sp2 + 1));
  if (request.method.empty() ||
      !std::all_of(request.method.begin(), request.method.end(), isTokenChar)) {
    return bad("method");
  }
  if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") return bad("version");
  if (request.target.empty() || request.target[0] != '/') return bad("target");
  for (char c : request.target) {
    // Compared as unsigned, since bytes from 0x80 up may be negative as plain char. Only 0x21 to
    // 0x7e pass.
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
      return bad("target");
    }
  }
  std::string_view target = request.target;
  std::size_t question = target.find('?');
  std::string_view rawPath = target.substr(0, question);
  if (std::size_t hash = rawPath.find('#'); hash != std::string_view::npos) return bad("target");
  if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));
  // Decoded after the cut at '?', so an escaped "%3F" stays part of the path. NUL is looked for
  // afterwards, because "%00" becomes one only here.
  std::optional<std::string> path = percentDecode(rawPath, false);
  if (!path || path->find('\0') != std::string::npos) return bad("path");
  request.path = std::move(*path);

  while (lineEnd != std::string_view::npos) {
    // lineEnd still marks the break before this header; the last header finds no further break and
    // takes the rest of the head.
    std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    line = head.substr(
        start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
    std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return bad("header");
    std::string name(line.substr(0, colon));
    // Since a space is no token character, this also refuses "Host : x" and continuation lines
    // that begin with a space.
    if (!std::all_of(name.begin(), name.end(), isTokenChar)) return bad("header name");
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string_view value = trim(line.substr(colon + 1));
    // Lines were split at CR LF pairs, so a CR or LF found here stands alone.
    if (value.find_first_of("\r\n") != std::string_view::npos ||
        value.find('\0') != std::string_view::npos) {
      return bad("header value");
    }
    // try_emplace leaves an existing entry as it is, so a repeat is appended: "a" and then "b"
    // become "a, b".
    auto [it, inserted] = request.headers.try_emplace(name, value);
    if (!inserted) {
      it->second += ", ";
      it->second += value;
    }
  }
  // A length of "0" announces no body and passes; two such headers join to "0, 0" and are refused.
  if (auto length = request.header("content-length"); length && *length != "0") return bad("body");
  if (request.header("transfer-encoding")) return bad("body");
  return std::optional<ParsedHead>(std::move(parsed));
}

std::optional<std::string> queryValue(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    std::size_t eq = pair.find('=');
    std::optional<std::string> key = percentDecode(pair.substr(0, eq), true);
    // The first match decides, even when its value is badly escaped and gives std::nullopt. A pair
    // whose name can't be decoded is passed over.
    if (key && *key == name) {
      return eq == std::string_view::npos ? std::string()
                                          : percentDecode(pair.substr(eq + 1), true);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

std::optional<std::string> cookieValue(std::string_view cookies, std::string_view name) {
  while (!cookies.empty()) {
    std::size_t semi = cookies.find(';');
    std::string_view pair = trim(cookies.substr(0, semi));
    std::size_t eq = pair.find('=');
    // Pairs without '=' are skipped. The value is trimmed but not percent-decoded, unlike a query
    // value.
    if (eq != std::string_view::npos && trim(pair.substr(0, eq)) == name) {
      return std::string(trim(pair.substr(eq + 1)));
    }
    if (semi == std::string_view::npos) break;
    cookies.remove_prefix(semi + 1);
  }
  return std::nullopt;
}

std::string httpResponse(int status, std::string_view reason,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         std::string_view body) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  // Content-Length is added below from the body's size in bytes, so callers leave it out of
  // `headers`.
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  // A switch of protocols carries no body and no length.
  if (status != 101) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "\r\n";
  out += body;
  return out;
}

}  // namespace velisk::host
