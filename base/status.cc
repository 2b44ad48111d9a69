// Status: storage of the failure state and its text forms.
#include "base/status.h"

namespace velisk {

std::string_view statusCodeName(StatusCode code) {
  switch (code) {
    case StatusCode::kOk:
      return "OK";
    case StatusCode::kNotFound:
      return "NotFound";
    case StatusCode::kInvalidArgument:
      return "InvalidArgument";
    case StatusCode::kCorruption:
      return "Corruption";
    case StatusCode::kUnsupportedVersion:
      return "UnsupportedVersion";
    case StatusCode::kIOError:
      return "IOError";
    case StatusCode::kBusy:
      return "Busy";
  }
  // Reached for a value that is none of the enumerators, such as a cast integer.
  return "Unknown";
}

// A kOk code drops the message, so a null state_ remains the single form of success that isOk()
// tests.
Status::Status(StatusCode code, std::string_view message)
    : state_(code == StatusCode::kOk ? nullptr
                                     : std::make_unique<State>(State{code, std::string(message)})) {
}

Status::Status(const Status& other)
    : state_(other.state_ ? std::make_unique<State>(*other.state_) : nullptr) {}

Status& Status::operator=(const Status& other) {
  // The new state is built before the old one is released, so a failed allocation leaves this
  // Status unchanged.
  if (this != &other) state_ = other.state_ ? std::make_unique<State>(*other.state_) : nullptr;
  return *this;
}

const std::string& Status::message() const {
  // Static, so the reference returned for a success stays valid after the call.
  static const std::string kEmpty;
  return state_ ? state_->message : kEmpty;
}

std::string Status::toString() const {
  if (isOk()) return "OK";
  return std::string(statusCodeName(state_->code)) + ": " + state_->message;
}

}  // namespace velisk
