// Doc and the container handles: the public surface over DocImpl.
#include "crdt/doc.h"

#include <random>

#include "doc_impl.h"
#include "utf.h"

namespace velisk::crdt {
namespace {

// Forwards the public calls of Doc and its container handles to one DocImpl. Doc owns it; a handle
// carries only a pointer to it, with the container's id and index, so a handle must not be used
// after that DocImpl is gone. Writes go through DocImpl methods, while most reads look the
// container up in its current state and treat a missing one as empty. Handles keep no content of
// their own, so a read reflects the state at the time of the call.
PeerId randomPeer() {
  std::random_device device;
  std::uint64_t high = device();
  std::uint64_t low = device();
  // Both halves are held as 64-bit values first, because random_device yields an unsigned int and
  // shifting a 32-bit value by 32 is undefined.
  return (high << 32) | low;
}

}  // namespace

// ---- TextRef ---------------------------------------------------------------

Status TextRef::insert(std::uint32_t pos, std::string_view utf8) {
  // Only the text is converted; pos goes through unchanged, so it counts in the same units as in
  // the UTF-16 overload and is not a byte offset into UTF-8.
  return doc_->insertText(index_, pos, utf8ToUtf16(utf8));
}
Status TextRef::insert(std::uint32_t pos, std::u16string_view text) {
  return doc_->insertText(index_, pos, text);
}
Status TextRef::remove(std::uint32_t pos, std::uint32_t len) {
  // Text and lists share removeRange, as both are kept as sequences and differ only in what an
  // element is.
  return doc_->removeRange(index_, pos, len);
}
Status TextRef::update(std::string_view utf8) {
  return doc_->updateText(index_, utf8ToUtf16(utf8));
}
Status TextRef::update(std::u16string_view text) { return doc_->updateText(index_, text); }
std::uint32_t TextRef::lengthUtf16() const {
  const SeqState* s = doc_->state().findSeq(index_);
  // The lookup gives null for a container that has no state, and such a text reads as length 0
  // instead of failing.
  return s ? s->length() : 0;
}
std::string TextRef::toString() const { return utf16ToUtf8(toU16String()); }
std::u16string TextRef::toU16String() const {
  const SeqState* s = doc_->state().findSeq(index_);
  return s ? s->text() : std::u16string();
}
std::optional<Cursor> TextRef::cursorAt(std::uint32_t pos, Side side) const {
  return doc_->cursorAt(index_, pos, side);
}

// ---- MapRef ----------------------------------------------------------------

Status MapRef::set(std::string_view key, Value value) {
  return doc_->mapSet(index_, key, std::move(value));
}
// Removal is a mapSet with no value, so it takes the same path as a write to the key.
Status MapRef::remove(std::string_view key) { return doc_->mapSet(index_, key, std::nullopt); }
std::optional<Value> MapRef::get(std::string_view key) const {
  const MapState* m = doc_->state().findMap(index_);
  // A map with no state and a key with no value both come back as nullopt, so a caller cannot tell
  // them apart here.
  return m ? m->get(std::string(key)) : std::nullopt;
}
std::vector<std::string> MapRef::keys() const {
  const MapState* m = doc_->state().findMap(index_);
  return m ? m->keys() : std::vector<std::string>();
}
ValueMap MapRef::entries() const {
  const MapState* m = doc_->state().findMap(index_);
  return m ? m->entries() : ValueMap();
}
std::size_t MapRef::size() const {
  const MapState* m = doc_->state().findMap(index_);
  return m ? m->size() : 0;
}

// ---- ListRef ---------------------------------------------------------------

Status ListRef::insert(std::uint32_t index, Value value) {
  // Wraps the value in a one-element list, because DocImpl inserts values in runs.
  return doc_->insertValues(index_, index, ValueList{std::move(value)});
}
// The end position is read at the moment of the call, and is 0 for a list that has no state yet.
Status ListRef::push(Value value) { return insert(length(), std::move(value)); }
Status ListRef::remove(std::uint32_t index, std::uint32_t count) {
  return doc_->removeRange(index_, index, count);
}
std::optional<Value> ListRef::get(std::uint32_t index) const {
  const SeqState* s = doc_->state().findSeq(index_);
  return s ? s->valueAt(index) : std::nullopt;
}
std::uint32_t ListRef::length() const {
  const SeqState* s = doc_->state().findSeq(index_);
  return s ? s->length() : 0;
}
ValueList ListRef::values() const {
  const SeqState* s = doc_->state().findSeq(index_);
  return s ? s->values() : ValueList();
}

// ---- TreeRef ---------------------------------------------------------------

Result<TreeId> TreeRef::create(std::optional<TreeId> parent, std::optional<std::uint32_t> index) {
  return doc_->treeCreate(index_, parent, index);
}
Status TreeRef::move(TreeId node, std::optional<TreeId> parent,
                     std::optional<std::uint32_t> index) {
  return doc_->treeMove(index_, node, parent, index);
}
Status TreeRef::remove(TreeId node) { return doc_->treeRemove(index_, node); }
bool TreeRef::contains(TreeId node) const {
  const TreeState* t = doc_->state().findTree(index_);
  // An unknown node fails the existence test both here and in isDeleted, so the two are not
  // opposites: for such a node both return false.
  return t && t->exists(node) && !t->isDeleted(node);
}
bool TreeRef::isDeleted(TreeId node) const {
  const TreeState* t = doc_->state().findTree(index_);
  return t && t->exists(node) && t->isDeleted(node);
}
// The two levels of optional answer different questions. An empty outer value means the tree has
// no state or no location for the node; a filled outer value holding an empty inner one means the
// node has a location but no parent. Callers must test the outer level before reading the inner.
std::optional<std::optional<TreeId>> TreeRef::parent(TreeId node) const {
  const TreeState* t = doc_->state().findTree(index_);
  if (!t) return std::nullopt;
  auto at = t->location(node);
  if (!at) return std::nullopt;
  return at->parent;
}
std::vector<TreeId> TreeRef::children(std::optional<TreeId> parent) const {
  const TreeState* t = doc_->state().findTree(index_);
  return t ? t->children(parent) : std::vector<TreeId>();
}
std::vector<TreeId> TreeRef::nodes() const {
  const TreeState* t = doc_->state().findTree(index_);
  return t ? t->liveNodes() : std::vector<TreeId>();
}
MapRef TreeRef::data(TreeId node) const {
  ContainerId id;
  // A node's data map is identified by the node's own id plus the map kind, so the map can be
  // found from the node alone. Nothing here checks that the node exists or is live.
  id.op = node;
  id.kind = ContainerKind::kMap;
  // Must run before the id is moved into the handle on the next line. Inside the argument list the
  // order of evaluation is unspecified, so the index could be looked up from an emptied id.
  std::uint32_t index = doc_->containerIndex(id);
  return MapRef(doc_, std::move(id), index);
}

// ---- Doc -------------------------------------------------------------------

Doc::Doc() : Doc(randomPeer()) {}
Doc::Doc(PeerId peer) : impl_(std::make_unique<DocImpl>(peer)) {}
// The destructor is defined in this file because destroying the DocImpl needs its full definition,
// which comes from doc_impl.h.
Doc::~Doc() = default;
Doc::Doc(Doc&&) noexcept = default;
Doc& Doc::operator=(Doc&&) noexcept = default;

PeerId Doc::peerId() const { return impl_->peer(); }
void Doc::setPeerId(PeerId peer) { impl_->setPeer(peer); }

TextRef Doc::text(std::string_view name) {
  auto id = ContainerId::root(name, ContainerKind::kText);
  // The index is taken while the id is still intact, since the next line moves the id into the
  // handle. The kind is part of the id, so a text and a map of the same name are asked for under
  // different ids.
  std::uint32_t index = impl_->containerIndex(id);
  return TextRef(impl_.get(), std::move(id), index);
}
MapRef Doc::map(std::string_view name) {
  auto id = ContainerId::root(name, ContainerKind::kMap);
  std::uint32_t index = impl_->containerIndex(id);
  return MapRef(impl_.get(), std::move(id), index);
}
ListRef Doc::list(std::string_view name) {
  auto id = ContainerId::root(name, ContainerKind::kList);
  std::uint32_t index = impl_->containerIndex(id);
  return ListRef(impl_.get(), std::move(id), index);
}
TreeRef Doc::tree(std::string_view name) {
  auto id = ContainerId::root(name, ContainerKind::kTree);
  std::uint32_t index = impl_->containerIndex(id);
  return TreeRef(impl_.get(), std::move(id), index);
}
bool Doc::hasRoot(std::string_view name, ContainerKind kind) const {
  auto index = impl_->registry().find(ContainerId::root(name, kind));
  // Being registered is not enough: a root whose state is empty counts as absent. The index is
  // tested first because find may return nothing.
  return index && !impl_->state().isEmpty(*index);
}

void Doc::commit(std::string_view origin) { impl_->commit(origin); }
bool Doc::hasPending() const { return impl_->hasPending(); }

VersionVector Doc::version() const { return impl_->version(); }
Frontiers Doc::frontiers() const { return impl_->frontiers(); }
VersionVector Doc::oplogVersion() const { return impl_->oplog().version(); }
Frontiers Doc::oplogFrontiers() const { return impl_->oplog().frontiers(); }
Result<Frontiers> Doc::versionToFrontiers(const VersionVector& version) const {
  return impl_->oplog().versionToFrontiers(version);
}
Result<VersionVector> Doc::frontiersToVersion(const Frontiers& frontiers) const {
  return impl_->oplog().frontiersToVersion(frontiers);
}

Status Doc::checkout(const Frontiers& frontiers) { return impl_->checkout(frontiers); }
void Doc::checkoutToLatest() { impl_->checkoutToLatest(); }
bool Doc::isDetached() const { return impl_->isDetached(); }

std::unique_ptr<Doc> Doc::fork() const {
  auto doc = std::make_unique<Doc>();
  // The new Doc has already drawn a random peer in its constructor, and the fork is made under
  // that peer. Operation ids consist of a peer and a counter, so two documents writing under one
  // peer could produce the same id for different edits. Passing nullopt sets no version, where
  // forkAt passes one.
  doc->impl_ = impl_->forkTo(doc->peerId(), std::nullopt);
  return doc;
}

Result<std::unique_ptr<Doc>> Doc::forkAt(const Frontiers& frontiers) const {
  // The frontiers are turned into a version vector first, so frontiers that cannot be resolved
  // return their error before a new document is created.
  auto version = impl_->oplog().frontiersToVersion(frontiers);
  if (!version) return version.status();
  auto doc = std::make_unique<Doc>();
  doc->impl_ = impl_->forkTo(doc->peerId(), *version);
  return doc;
}

Bytes Doc::exportSnapshot() const { return impl_->exportSnapshot(); }
Bytes Doc::exportUpdates(const VersionVector& from) const { return impl_->exportUpdates(from); }
Result<ImportResult> Doc::import(const Bytes& bytes) { return impl_->import(bytes); }
Result<ImportMeta> Doc::decodeImportMeta(const Bytes& bytes) {
  // A static call that works from the bytes alone, so import data can be inspected without a
  // document to import it into.
  return DocImpl::decodeImportMeta(bytes);
}

SubscriptionId Doc::subscribe(EventHandler handler) { return impl_->subscribe(std::move(handler)); }
void Doc::unsubscribe(SubscriptionId id) { impl_->unsubscribe(id); }

Result<CursorPosition> Doc::cursorPosition(const Cursor& cursor) const {
  return impl_->cursorPosition(cursor);
}

std::string Doc::toJson() const { return impl_->toJson(); }

}  // namespace velisk::crdt
