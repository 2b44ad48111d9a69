// Peers and topics of the core.
#include "host/peers.h"

#include <atomic>

namespace velisk::host {

// Ids start at 1 and are shared by the whole process. The counter is atomic, so callers on
// different threads still get different ids.
PeerId Peers::newPeerId() {
  static std::atomic<PeerId> next{1};
  return next.fetch_add(1);
}

// Adding a known id replaces its sender without running the removal handlers.
void Peers::add(PeerId id, Send send) { peers_.insert_or_assign(id, std::move(send)); }

void Peers::remove(PeerId id) {
  // The peer is erased before the handlers run, so anything they send to it is dropped. A second
  // removal returns here and does not run them again.
  if (peers_.erase(id) == 0) return;
  for (const auto& onRemove : onRemove_) onRemove(id);
}

// A message for an id that is not registered is dropped silently.
void Peers::send(PeerId id, const std::string& text) const {
  if (auto it = peers_.find(id); it != peers_.end()) it->second(text);
}

void Peers::broadcast(const std::string& text) const {
  for (const auto& [id, send] : peers_) send(text);
}

// The handler keeps this object's address, so Topics must still exist whenever a peer is removed.
Topics::Topics(Peers* peers) : peers_(peers) {
  peers_->addOnRemove([this](PeerId peer) { forget(peer); });
}

void Topics::define(std::string name, Producer producer) {
  // Defining a name again swaps the producer but keeps the followers and the last value.
  topics_[std::move(name)].producer = std::move(producer);
}

Status Topics::subscribe(PeerId peer, const std::string& name) {
  auto it = topics_.find(name);
  if (it == topics_.end()) return Status::notFound("unknown topic: " + name);
  Topic& topic = it->second;
  // refresh() skips topics without followers, so the stored value may be old when the first one
  // arrives. Later followers get the stored value, the one the others were last sent.
  if (topic.followers.empty()) topic.last = topic.producer();
  topic.followers.insert(peer);
  sendTo(peer, name, topic.last);
  return Status::ok();
}

void Topics::unsubscribe(PeerId peer, const std::string& name) {
  if (auto it = topics_.find(name); it != topics_.end()) it->second.followers.erase(peer);
}

void Topics::forget(PeerId peer) {
  for (auto& [name, topic] : topics_) topic.followers.erase(peer);
}

void Topics::refresh() {
  for (auto& [name, topic] : topics_) {
    if (topic.followers.empty()) continue;
    Json value = topic.producer();
    // An unchanged value is not sent again, so refresh() can be called often at the price of
    // running the producers of followed topics.
    if (value == topic.last) continue;
    topic.last = std::move(value);
    for (PeerId peer : topic.followers) sendTo(peer, name, topic.last);
  }
}

void Topics::sendTo(PeerId peer, const std::string& name, const Json& value) const {
  peers_->send(peer, eventText("topic." + name, value));
}

}  // namespace velisk::host
