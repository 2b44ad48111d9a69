// The binder as the pages see it. Each page that follows the binder tells the
// core what it has open (the selection, the multi-selection, the scene with
// the cursor, whether it shows folders only); the core keeps the collapsed
// folders in the device's preferences ("tavlo.collapsed"), computes the rows
// and markers once per change with a cache per page, and sends "binder.rows":
// the whole state when the lists' layout changed, else only the changed rows.
// Core thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "binder/binder.h"
#include "host/open_box.h"
#include "host/peers.h"
#include "host/protocol.h"
#include "store/local_storage.h"

namespace velisk::host {

class BinderPublisher {
 public:
  // `box`, `peers` and `preferences` must outlive it.
  BinderPublisher(OpenBox* box, Peers* peers, store::LocalStorage* preferences);
  ~BinderPublisher();
  BinderPublisher(const BinderPublisher&) = delete;
  BinderPublisher& operator=(const BinderPublisher&) = delete;

  // What a page has open; fields left out of `view` keep their value.
  Json follow(PeerId peer, const Json& view);
  void setView(PeerId peer, const Json& view);
  void forget(PeerId peer);
  // Collapses or opens a folder (stored); answers the collapsed folders.
  // The layout reaches the pages with the next publish.
  Result<Json> toggleCollapsed(const std::string& id);
  // Expands the collapsed ancestors of `id` when `unfold` (stored); answers
  // the row to scroll to.
  Json reveal(PeerId peer, const std::string& id, bool unfold);
  // ⌘-click and Shift-click on `clicked`, from the page's selection.
  Json toggleSelection(PeerId peer, const std::string& clicked);
  Json rangeSelection(PeerId peer, const std::string& clicked);
  Json rowMenu(const std::string& id);
  // Sets the binder's filter (null: none), kept in "tavlo.filter"; every
  // following page then gets "binder.filter" {filter, rows}.
  Status setFilter(const Json& filter);
  // Sends each following page what changed since its last state.
  void publish();

 private:
  struct Follower;
  binder::BinderInput inputFor(const Follower& follower) const;
  binder::CollapsedSet collapsed() const;
  Status storeCollapsed(const binder::CollapsedSet& collapsed);
  Follower* follower(PeerId peer);
  // {filter, rows}: the stored filter and the docs it keeps, in tree order.
  Json filterJson() const;

  OpenBox* open_;
  Peers* peers_;
  store::LocalStorage* preferences_;
  // The last published view of the box and its figures (words, titles).
  model::ProjectPtr project_;
  store::DerivedViewPtr figures_;
  std::uint64_t viewListener_ = 0;
  std::map<PeerId, std::unique_ptr<Follower>> followers_;
};

// "binder.follow" {selected?, multi?, cursorScene?, foldersOnly?} -> the whole
// state with "collapsed" (the collapsed folders); "binder.view" (the same
// fields, when they change); "binder.toggle" {id} -> {collapsed}; "binder.reveal" {id, unfold};
// "binder.select" {clicked, range?} -> {multi}; "binder.menu" {id} -> [{action, key, count?}].
void addBinderMethods(Dispatcher& dispatcher, BinderPublisher* binder);

}  // namespace velisk::host
