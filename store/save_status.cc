// The save status and its listeners.
#include "store/save_status.h"

#include <vector>

namespace velisk::store {

std::string_view saveStateName(SaveState state) {
  switch (state) {
    case SaveState::kIdle:
      return "idle";
    case SaveState::kSaving:
      return "saving";
    case SaveState::kSaved:
      return "saved";
    case SaveState::kError:
      return "error";
  }
  // Reached only by a value outside the enumeration.
  return "idle";
}

SaveStatusBoard::Subscription SaveStatusBoard::subscribe(Listener listener) {
  // Ids start at 1 and grow, so the map's key order is the order of subscription that `publish`
  // follows.
  Subscription id = next_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void SaveStatusBoard::unsubscribe(Subscription id) { listeners_.erase(id); }

void SaveStatusBoard::setSaving() {
  // `atMs` is left alone, so listeners can still show the last success while a new save runs.
  current_.state = SaveState::kSaving;
  current_.failure = IoFailure::kNone;
  publish();
}

void SaveStatusBoard::setSaved(double atMs) {
  current_.state = SaveState::kSaved;
  current_.atMs = atMs;
  current_.failure = IoFailure::kNone;
  publish();
}

void SaveStatusBoard::setError(const Status& why) {
  current_.state = SaveState::kError;
  IoFailure kind = classifyIoFailure(why);
  // A status that `classifyIoFailure` cannot place becomes kOther, which keeps `failure` different
  // from kNone whenever the state is kError.
  current_.failure = kind == IoFailure::kNone ? IoFailure::kOther : kind;
  publish();
}

void SaveStatusBoard::publish() {
  // A listener may unsubscribe while being told: walk a copy.
  std::vector<Listener> listeners;
  listeners.reserve(listeners_.size());
  // Because of the copy, a listener removed during the round is still called in it, and one added
  // during the round waits for the next change.
  for (const auto& [id, listener] : listeners_) listeners.push_back(listener);
  for (const Listener& listener : listeners) listener(current_);
}

}  // namespace velisk::store
