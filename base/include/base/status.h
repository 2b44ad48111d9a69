// Status and Result<T>: how every area reports an expected failure. A success
// costs one null pointer; a failure carries a stable code and a short English
// message naming the object ("unknown node: n12").
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace velisk {

enum class StatusCode {
  kOk = 0,
  kNotFound,
  kInvalidArgument,
  kCorruption,
  kUnsupportedVersion,
  kIOError,
  kBusy,
};

// The name of a code, for logs and test messages ("Corruption").
std::string_view statusCodeName(StatusCode code);

// The outcome of an operation that returns no value. Cheap to copy on success.
class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status ok() { return Status(); }
  static Status notFound(std::string_view message) { return {StatusCode::kNotFound, message}; }
  static Status invalidArgument(std::string_view message) {
    return {StatusCode::kInvalidArgument, message};
  }
  static Status corruption(std::string_view message) { return {StatusCode::kCorruption, message}; }
  static Status unsupportedVersion(std::string_view message) {
    return {StatusCode::kUnsupportedVersion, message};
  }
  static Status ioError(std::string_view message) { return {StatusCode::kIOError, message}; }
  static Status busy(std::string_view message) { return {StatusCode::kBusy, message}; }

  Status(StatusCode code, std::string_view message);
  Status(const Status& other);
  Status& operator=(const Status& other);
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;

  bool isOk() const { return state_ == nullptr; }
  explicit operator bool() const { return isOk(); }
  StatusCode code() const { return state_ ? state_->code : StatusCode::kOk; }
  // The message alone ("unknown node: n12"); empty on success.
  const std::string& message() const;
  // "Code: message", or "OK".
  std::string toString() const;

 private:
  struct State {
    StatusCode code;
    std::string message;
  };
  std::unique_ptr<State> state_;
};

// A value or the Status that explains why there is none.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}         // NOLINT: implicit by design
  Result(Status status) : value_(std::move(status)) {}  // NOLINT: must not be ok

  bool isOk() const { return std::holds_alternative<T>(value_); }
  explicit operator bool() const { return isOk(); }

  // REQUIRES: isOk().
  T& value() & { return std::get<T>(value_); }
  const T& value() const& { return std::get<T>(value_); }
  T&& value() && { return std::get<T>(std::move(value_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  // The failure, or an ok Status when there is a value.
  Status status() const { return isOk() ? Status() : std::get<Status>(value_); }

 private:
  std::variant<T, Status> value_;
};

}  // namespace velisk

// Returns from the enclosing function when `expr` (a Status) failed.
#define VELISK_RETURN_IF_ERROR(expr)                   \
  do {                                                 \
    ::velisk::Status velisk_status_ = (expr);          \
    if (!velisk_status_.isOk()) return velisk_status_; \
  } while (0)
