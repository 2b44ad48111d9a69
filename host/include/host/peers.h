// The pages connected to the core (a window's page, or each WebSocket of
// `velisk serve`), and the derived figures ("topics") each one follows. The
// core sends events through them; transports register a peer when a page
// connects and remove it when it goes. Core thread only, but for newPeerId.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/protocol.h"

namespace velisk::host {

class Peers {
 public:
  // Delivers one message text to the page; must not block.
  using Send = std::function<void(const std::string& text)>;

  // A fresh id; safe on any thread, so a transport can name its peer before
  // its registration reaches the core thread.
  static PeerId newPeerId();

  void add(PeerId id, Send send);
  // Forgets the peer; later sends to it are dropped, and each listener
  // added with addOnRemove is told.
  void remove(PeerId id);
  void addOnRemove(std::function<void(PeerId)> onRemove) {
    onRemove_.push_back(std::move(onRemove));
  }
  bool empty() const { return peers_.empty(); }

  void send(PeerId id, const std::string& text) const;
  void broadcast(const std::string& text) const;

 private:
  std::map<PeerId, Send> peers_;
  std::vector<std::function<void(PeerId)>> onRemove_;
};

// Derived figures by name ("words", "save", "binder", ...), each computed by
// a producer. A peer subscribing gets the current value at once as the event
// "topic.<name>"; afterwards `refresh` sends each followed topic whose value
// changed, to its followers only. Core thread only.
class Topics {
 public:
  using Producer = std::function<Json()>;
  // Follows `peers`' removals; `peers` must outlive it.
  explicit Topics(Peers* peers);

  void define(std::string name, Producer producer);
  bool defined(const std::string& name) const { return topics_.count(name) != 0; }
  // Errors: kNotFound "unknown topic: {name}".
  Status subscribe(PeerId peer, const std::string& name);
  void unsubscribe(PeerId peer, const std::string& name);
  void forget(PeerId peer);  // every topic of a peer that went
  // Recomputes the topics someone follows and sends those that changed.
  void refresh();

 private:
  struct Topic {
    Producer producer;
    std::set<PeerId> followers;
    Json last;  // the value the followers have
  };
  void sendTo(PeerId peer, const std::string& name, const Json& value) const;
  Peers* peers_;
  std::map<std::string, Topic, std::less<>> topics_;
};

}  // namespace velisk::host
