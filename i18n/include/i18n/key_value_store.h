// The small key-value interface through which the catalogue keeps the chosen
// language (local storage in the interface, the store area on the desktop),
// and an in-memory implementation for tests.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace velisk::i18n {

// Strings stored under string keys. Implementations decide where they live and
// which thread may call them; the catalogue calls them on the interface thread.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;

  // The value stored under `key`, std::nullopt when there is none, or an error
  // when the storage could not be read.
  [[nodiscard]] virtual Result<std::optional<std::string>> get(std::string_view key) const = 0;

  // Stores `value` under `key`, replacing any earlier value.
  [[nodiscard]] virtual Status set(std::string_view key, std::string_view value) = 0;
};

// A KeyValueStore held in memory. `setFailing(true)` makes every later get and
// set fail with kIOError, as an unavailable storage would. Not thread-safe.
class InMemoryKeyValueStore final : public KeyValueStore {
 public:
  InMemoryKeyValueStore() = default;

  Result<std::optional<std::string>> get(std::string_view key) const override;
  Status set(std::string_view key, std::string_view value) override;

  void setFailing(bool failing) { failing_ = failing; }
  // Number of successful set calls so far (tests check that nothing was written).
  int writeCount() const { return writeCount_; }

 private:
  std::map<std::string, std::string, std::less<>> values_;
  bool failing_ = false;
  int writeCount_ = 0;
};

}  // namespace velisk::i18n
