// The interface <-> core protocol: JSON messages over one duplex channel.
// Requests {id, m, p}; answers {id, r} or {id, e}; events {ev, p}. The
// dispatcher runs on the core thread and answers each request with one text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/status.h"

namespace velisk::host {

using Json = nlohmann::json;

// The product's name as the interface shows it.
inline constexpr std::string_view kProductName = "Velisk";

// Names a connected page (0: none, as in tests that call the dispatcher
// directly).
using PeerId = std::uint64_t;
inline constexpr PeerId kNoPeer = 0;

// One request as read from the channel.
struct Request {
  Json id;  // a number or a string, echoed in the answer
  std::string method;
  Json params;  // an object; {} when the request has no "p"
};

// Reads one request. Errors: kInvalidArgument when `text` is not JSON, not an
// object, or lacks a number-or-string "id" or a string "m", or when "p" is
// present but not an object, or when it nests arrays and objects more than a
// few hundred levels deep.
Result<Request> parseRequest(std::string_view text);

// The texts of the three message forms. Invalid UTF-8 in strings is replaced.
std::string answerText(const Json& id, const Json& result);
// `e` is {"code": "<status code name>", "text": "<English message>"}.
std::string errorText(const Json& id, const Status& error);
std::string eventText(std::string_view event, const Json& params);

// The methods the core offers, by name. Core thread only.
class Dispatcher {
 public:
  // Computes a method's result from its params ({} when absent). An error
  // becomes the answer's "e".
  using Method = std::function<Result<Json>(const Json& params)>;
  // The same, told which page asked.
  using PeerMethod = std::function<Result<Json>(const Json& params, PeerId from)>;

  Dispatcher() = default;
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Adds `method` under `name`, replacing one of the same name.
  void add(std::string name, Method method);
  void addForPeer(std::string name, PeerMethod method);
  // Answers `why` to every method starting with `prefix` that is not added
  // (what the box's methods answer when the box could not be opened).
  void refusePrefix(std::string prefix, Status why);
  // Forgets every refusal (before the box is opened again).
  void clearRefusals() { refused_.clear(); }
  // Runs after each request's method, before its answer is returned, so the
  // events a change causes reach the page before the answer does.
  void setAfterEach(std::function<void()> afterEach) { afterEach_ = std::move(afterEach); }

  // The answer to the request `text`: {id, r}, or {id, e} for an unknown
  // method (kNotFound) or the method's error. A request that cannot be read is
  // answered kInvalidArgument, with its id when it has a number or string one
  // and null otherwise.
  std::string handle(std::string_view text, PeerId from = kNoPeer) const;

 private:
  std::map<std::string, PeerMethod, std::less<>> methods_;
  std::vector<std::pair<std::string, Status>> refused_;
  std::function<void()> afterEach_;
};

}  // namespace velisk::host
