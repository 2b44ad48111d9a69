// In-memory KeyValueStore used by tests and by builds without a real store.
#include "i18n/key_value_store.h"

namespace velisk::i18n {

Result<std::optional<std::string>> InMemoryKeyValueStore::get(std::string_view key) const {
  if (failing_) return Status::ioError("storage unavailable, reading: " + std::string(key));
  auto it = values_.find(key);
  if (it == values_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

Status InMemoryKeyValueStore::set(std::string_view key, std::string_view value) {
  if (failing_) return Status::ioError("storage unavailable, writing: " + std::string(key));
  values_.insert_or_assign(std::string(key), std::string(value));
  ++writeCount_;
  return Status::ok();
}

}  // namespace velisk::i18n
