// Param readers shared by the protocol's methods.
#include "host/params.h"

namespace velisk::host {

// A missing param, a null and a value of another type all give the same error.
Result<std::string> stringParam(const Json& params, const char* name) {
  auto it = params.find(name);
  if (it == params.end() || !it->is_string()) {
    return Status::invalidArgument(std::string("needs a string ") + name);
  }
  return it->get<std::string>();
}

// There are two levels to check: a failed Result means a wrong type, while a good Result with an
// empty optional means the param was absent or null.
Result<std::optional<std::string>> optionalString(const Json& params, const char* name) {
  auto it = params.find(name);
  if (it == params.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return Status::invalidArgument(std::string("needs a string ") + name);
  return std::optional<std::string>(it->get<std::string>());
}

Result<std::optional<std::uint32_t>> optionalOffset(const Json& params, const char* name) {
  auto it = params.find(name);
  if (it == params.end() || it->is_null()) return std::optional<std::uint32_t>();
  // The type test comes first because reading a string as a number would throw. The range is
  // tested on 64 bits, before narrowing: as 32 bits, -1 would turn into 4294967295 and pass.
  // 4294967295 is accepted, 4294967296 is not, and 2.0 is refused as a float.
  if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
      it->get<std::int64_t>() > UINT32_MAX) {
    return Status::invalidArgument(std::string("needs an offset ") + name);
  }
  return std::optional<std::uint32_t>(it->get<std::uint32_t>());
}

// Absent and null both mean an empty list, and a single item that is no string refuses the whole
// list.
Result<std::vector<std::string>> stringList(const Json& params, const char* name) {
  std::vector<std::string> list;
  auto it = params.find(name);
  if (it == params.end() || it->is_null()) return list;
  if (!it->is_array()) return Status::invalidArgument(std::string("needs a list ") + name);
  for (const Json& item : *it) {
    if (!item.is_string()) return Status::invalidArgument(std::string("needs ids in ") + name);
    list.push_back(item.get<std::string>());
  }
  return list;
}

// Never an error: a missing param, null, 1 or "true" all count as false.
bool flag(const Json& params, const char* name) {
  auto it = params.find(name);
  return it != params.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace velisk::host
