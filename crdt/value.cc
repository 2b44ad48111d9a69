// Value: the canonical JSON form of map entries and list elements.
#include "crdt/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "json.h"

namespace velisk::crdt {
namespace {

// Writes a Value as JSON without spaces by appending to one string. toJson() goes through
// appendJson(), where JsonVisitor picks the form by the type held and calls appendJson() again for
// list elements and map entries, so recursion is as deep as the nesting. Strings, map keys and
// jsonQuote() share one escaper.
void appendJsonString(std::string& out, const std::string& s) {
  out += '"';
  // Unsigned matters: where char is signed, UTF-8 bytes from 0x80 up would be negative and pass
  // the c < 0x20 test below. They are copied unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void appendJson(std::string& out, const Value& value);

struct JsonVisitor {
  std::string& out;
  void operator()(const Null&) const { out += "null"; }
  void operator()(bool b) const { out += b ? "true" : "false"; }
  void operator()(double d) const {
    // JSON has no NaN or infinity, so both read back as null.
    if (!std::isfinite(d)) {
      out += "null";
      return;
    }
    if (d == 0) d = 0;  // -0 prints as 0
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale; 1.0 becomes 1.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, ec == std::errc() ? end : buf);
  }
  void operator()(const std::string& s) const { appendJsonString(out, s); }
  void operator()(const Bytes& b) const {
    static constexpr char kHex[] = "0123456789abcdef";
    // JSON has no byte type, so the bytes 0A FF become {"$bytes":"0aff"}.
    out += "{\"$bytes\":\"";
    for (std::uint8_t byte : b) {
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
    out += "\"}";
  }
  void operator()(const ValueList& list) const {
    out += '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i) out += ',';
      appendJson(out, list[i]);
    }
    out += ']';
  }
  void operator()(const ValueMap& map) const {
    out += '{';
    bool first = true;
    for (const auto& [key, v] : map) {
      if (!first) out += ',';
      first = false;
      appendJsonString(out, key);
      out += ':';
      appendJson(out, v);
    }
    out += '}';
  }
};

void appendJson(std::string& out, const Value& value) {
  std::visit(JsonVisitor{out}, value.variant());
}

}  // namespace

std::string Value::toJson() const {
  std::string out;
  appendJson(out, *this);
  return out;
}

std::string jsonQuote(const std::string& s) {
  std::string out;
  appendJsonString(out, s);
  return out;
}

}  // namespace velisk::crdt
