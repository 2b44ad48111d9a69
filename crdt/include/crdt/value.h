// Value: what a map entry or list element holds (null, bool, number, string,
// bytes, and lists and maps of these), with a canonical JSON form.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace velisk::crdt {

class Value;
using ValueList = std::vector<Value>;
using ValueMap = std::map<std::string, Value>;
using Bytes = std::vector<std::uint8_t>;

struct Null {
  bool operator==(const Null&) const = default;
};

class Value {
 public:
  using Variant = std::variant<Null, bool, double, std::string, Bytes, ValueList, ValueMap>;

  Value() = default;
  Value(Null) {}
  Value(bool b) : v_(b) {}                      // NOLINT: values convert implicitly
  Value(double d) : v_(d) {}                    // NOLINT
  Value(int i) : v_(double(i)) {}               // NOLINT
  Value(std::int64_t i) : v_(double(i)) {}      // NOLINT
  Value(const char* s) : v_(std::string(s)) {}  // NOLINT
  Value(std::string s) : v_(std::move(s)) {}    // NOLINT
  Value(Bytes b) : v_(std::move(b)) {}          // NOLINT
  Value(ValueList l) : v_(std::move(l)) {}      // NOLINT
  Value(ValueMap m) : v_(std::move(m)) {}       // NOLINT

  bool isNull() const { return std::holds_alternative<Null>(v_); }
  bool isBool() const { return std::holds_alternative<bool>(v_); }
  bool isNumber() const { return std::holds_alternative<double>(v_); }
  bool isString() const { return std::holds_alternative<std::string>(v_); }
  bool isBytes() const { return std::holds_alternative<Bytes>(v_); }
  bool isList() const { return std::holds_alternative<ValueList>(v_); }
  bool isMap() const { return std::holds_alternative<ValueMap>(v_); }

  // REQUIRES: the matching is*() holds.
  bool asBool() const { return std::get<bool>(v_); }
  double asNumber() const { return std::get<double>(v_); }
  const std::string& asString() const { return std::get<std::string>(v_); }
  const Bytes& asBytes() const { return std::get<Bytes>(v_); }
  const ValueList& asList() const { return std::get<ValueList>(v_); }
  const ValueMap& asMap() const { return std::get<ValueMap>(v_); }

  const Variant& variant() const { return v_; }
  bool operator==(const Value&) const = default;

  // Canonical JSON: map keys sorted, numbers in shortest round-trip form,
  // bytes as {"$bytes":"<hex>"}.
  std::string toJson() const;

 private:
  Variant v_;
};

}  // namespace velisk::crdt
