// The core's first protocol methods.
#include "host/core_methods.h"

#include <string>

#include "host/version.h"

namespace velisk::host {
namespace {

// A missing param and one of another type give the same error, so callers need no type check of
// their own.
Result<std::string> stringParam(const Json& params, const char* name) {
  auto it = params.find(name);
  if (it == params.end() || !it->is_string()) {
    return Status::invalidArgument(std::string("missing string param: ") + name);
  }
  return it->get<std::string>();
}

}  // namespace

// These methods need the local storage but no open box, so a session can register them before a
// box exists. The storage must outlive the handlers.
void addCoreMethods(Dispatcher& dispatcher, store::LocalStorage* storage) {
  dispatcher.add("app.hello", [](const Json&) -> Result<Json> {
    return Json{{"name", kProductName}, {"version", kVersion}};
  });
  dispatcher.add("kv.get", [storage](const Json& params) -> Result<Json> {
    Result<std::string> key = stringParam(params, "key");
    if (!key) return key.status();
    std::optional<std::string> value = storage->get(*key);
    // Null marks a key that is not stored, which keeps it apart from a stored empty string.
    return Json{{"value", value ? Json(*value) : Json(nullptr)}};
  });
  dispatcher.add("kv.set", [storage](const Json& params) -> Result<Json> {
    Result<std::string> key = stringParam(params, "key");
    if (!key) return key.status();
    auto value = params.find("value");
    // An explicit null removes the key. It must be tested before the value is read as a string,
    // which would reject null; a missing value falls through and is reported as an error.
    if (value != params.end() && value->is_null()) {
      VELISK_RETURN_IF_ERROR(storage->remove(*key));
      return Json::object();
    }
    Result<std::string> text = stringParam(params, "value");
    if (!text) return text.status();
    VELISK_RETURN_IF_ERROR(storage->set(*key, *text));
    return Json::object();
  });
}

}  // namespace velisk::host
