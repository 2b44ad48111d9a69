// The save status of the whole interface ("idle", "saving", "saved", "error")
// and its listeners, which the status line and the save badge follow.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "base/status.h"
#include "store/file_system.h"

namespace velisk::store {

enum class SaveState { kIdle, kSaving, kSaved, kError };

// "idle", "saving", "saved", "error".
std::string_view saveStateName(SaveState state);

struct SaveStatus {
  SaveState state = SaveState::kIdle;
  // When the last save succeeded (ms since the epoch); none before the first.
  std::optional<double> atMs;
  // Why the last save failed, for the one message per kind the interface
  // shows; kNone unless `state` is kError.
  IoFailure failure = IoFailure::kNone;
};

// The one save status; every change is told to every listener, in the order
// they subscribed. Core thread only.
class SaveStatusBoard {
 public:
  using Listener = std::function<void(const SaveStatus&)>;
  using Subscription = std::uint64_t;

  const SaveStatus& current() const { return current_; }
  // The listener is called at each change from now on.
  Subscription subscribe(Listener listener);
  void unsubscribe(Subscription id);

  void setSaving();
  void setSaved(double atMs);
  // Keeps the time of the last success; `why` gives the kind of failure.
  void setError(const Status& why);

 private:
  void publish();
  SaveStatus current_;
  Subscription next_ = 1;
  std::map<Subscription, Listener> listeners_;
};

}  // namespace velisk::store
