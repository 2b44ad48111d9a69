// Reading requests, writing the message forms, and dispatching by method name.
#include "host/protocol.h"

#include <utility>

namespace velisk::host {
namespace {

// Deeper messages are refused while they are read: the JSON library copies,
// compares and prints values recursively, and a value nested deeply enough
// would overflow the core thread's stack.
constexpr int kMaxNesting = 256;

// Writes one line without indentation and leaves UTF-8 unescaped. Invalid bytes are replaced by
// U+FFFD; the library's default handler would throw on them.
std::string dump(const Json& message) {
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Parses `text`, discarding what lies deeper than kMaxNesting and saying so
// in `tooDeep`. The parser itself keeps its own stack, not the thread's.
Json parseBounded(std::string_view text, bool& tooDeep) {
  tooDeep = false;
  Json::parser_callback_t bound = [&tooDeep](int depth, Json::parse_event_t, Json&) {
    if (depth <= kMaxNesting) return true;
    tooDeep = true;
    return false;
  };
  return Json::parse(text, bound, /*allow_exceptions=*/false);
}

// Reads one request; on failure `id` is its id when it has a usable one.
Result<Request> readRequest(std::string_view text, Json& id) {
  id = nullptr;
  bool tooDeep = false;
  Json message = parseBounded(text, tooDeep);
  if (message.is_discarded()) return Status::invalidArgument("request is not JSON");
  if (!message.is_object()) return Status::invalidArgument("request is not an object");
  auto idIt = message.find("id");
  bool hasId = idIt != message.end() && (idIt->is_number() || idIt->is_string());
  if (hasId) id = *idIt;
  if (tooDeep) return Status::invalidArgument("request is nested too deeply");
  if (!hasId) return Status::invalidArgument("request has no id");
  auto method = message.find("m");
  if (method == message.end() || !method->is_string()) {
    return Status::invalidArgument("request has no method");
  }
  Request request{id, method->get<std::string>(), Json::object()};
  if (auto params = message.find("p"); params != message.end()) {
    if (!params->is_object()) return Status::invalidArgument("params are not an object");
    request.params = std::move(*params);
  }
  return request;
}

}  // namespace

Result<Request> parseRequest(std::string_view text) {
  Json id;
  return readRequest(text, id);
}

std::string answerText(const Json& id, const Json& result) {
  return dump(Json{{"id", id}, {"r", result}});
}

std::string errorText(const Json& id, const Status& error) {
  Json e{{"code", statusCodeName(error.code())}, {"text", error.message()}};
  return dump(Json{{"id", id}, {"e", std::move(e)}});
}

std::string eventText(std::string_view event, const Json& params) {
  return dump(Json{{"ev", event}, {"p", params}});
}

// Wraps the method to drop the peer id, so both kinds share one map and one call path.
void Dispatcher::add(std::string name, Method method) {
  addForPeer(std::move(name),
             [method = std::move(method)](const Json& params, PeerId) { return method(params); });
}

// Adding a name again replaces the earlier method.
void Dispatcher::addForPeer(std::string name, PeerMethod method) {
  methods_.insert_or_assign(std::move(name), std::move(method));
}

// Prefixes are tried in the order they were added, and the first match gives the reason.
void Dispatcher::refusePrefix(std::string prefix, Status why) {
  refused_.emplace_back(std::move(prefix), std::move(why));
}

std::string Dispatcher::handle(std::string_view text, PeerId from) const {
  Json id;
  Result<Request> request = readRequest(text, id);
  if (!request) return errorText(id, request.status());
  auto it = methods_.find(request->method);
  if (it == methods_.end()) {
    for (const auto& [prefix, why] : refused_) {
      if (request->method.starts_with(prefix)) return errorText(request->id, why);
    }
    return errorText(request->id, Status::notFound("unknown method: " + request->method));
  }
  Result<Json> result = it->second(request->params, from);
  if (afterEach_) afterEach_();
  if (!result) return errorText(request->id, result.status());
  return answerText(request->id, *result);
}

}  // namespace velisk::host
