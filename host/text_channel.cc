// TextChannel: revisions, late splices moved over newer edits, and the
// "text.splices" events.
#include "host/text_channel.h"

#include "model/markup.h"

namespace velisk::host {

TextChannel::TextChannel(model::ProjectModel* model, Peers* peers) : model_(model), peers_(peers) {
  // The callback holds `this`, so the destructor has to unsubscribe before the channel is gone.
  subscription_ = model_->doc().subscribe([this](const crdt::DocEvent& event) { onEvent(event); });
}

TextChannel::~TextChannel() { model_->doc().unsubscribe(subscription_); }

// A doc without a log is at revision 0, and asking does not create one.
std::uint64_t TextChannel::revision(const std::string& doc) const {
  auto it = docs_.find(doc);
  return it == docs_.end() ? 0 : it->second.revision;
}

Result<std::uint64_t> TextChannel::apply(const std::string& doc, std::uint64_t rev,
                                         model::Splices splices, const std::string& client,
                                         std::optional<std::uint64_t> after) {
  DocLog& log = docs_[doc];
  if (rev > log.revision) {
    return Status::invalidArgument("revision " + std::to_string(rev) + " of " + doc +
                                   " is ahead of " + std::to_string(log.revision));
  }
  std::optional<OwnSplice> own;
  if (after) {
    VELISK_RETURN_IF_ERROR(moveAfterOwn(log, doc, rev, *after, splices, client));
  } else {
    own = OwnSplice{rev, splices};
    std::uint64_t behind = log.revision - rev;
    if (behind > log.edits.size()) return Status::notFound("stale revision of " + doc);
    for (std::size_t i = log.edits.size() - behind; i < log.edits.size(); ++i) {
      splices = model::transformSplices(splices, log.edits[i], model::Tie::kTheirsFirst);
    }
  }
  const std::uint64_t before = log.revision;
  if (!splices.empty()) {
    client_ = client;
    Status applied = model_->spliceText(doc, splices);
    client_.clear();
    if (!applied) return applied;
  }
  if (own) {
    own->result = log.revision;
    own->applied = log.revision != before;
  }
  rememberOwn(log, client, std::move(own));
  return log.revision;
}

// The page made `splices` on revision `rev` with its own splice made on
// `after` (not yet answered) already applied. Its own splice is moved over
// the edits up to `rev`, which the page had seen; the edits after `rev` that
// the core applied before the page's own splice are moved over it, as the
// page will move them when they reach it; `splices` is then moved over
// those and over every edit after the page's own.
Status TextChannel::moveAfterOwn(const DocLog& log, const std::string& doc, std::uint64_t rev,
                                 std::uint64_t after, model::Splices& splices,
                                 const std::string& client) const {
  auto own = log.lastOwn.find(client);
  if (own == log.lastOwn.end() || own->second.base != after || rev < after ||
      (own->second.applied && rev >= own->second.result)) {
    return Status::invalidArgument("no unanswered splice of " + doc + " made on revision " +
                                   std::to_string(after) + " to follow");
  }
  const OwnSplice& mine = own->second;
  if (log.revision - mine.base > log.edits.size())
    return Status::notFound("stale revision of " + doc);
  model::Splices moving = mine.splices;
  const std::size_t first = log.edits.size() - (log.revision - mine.base);
  for (std::uint64_t r = mine.base + 1; r <= log.revision; ++r) {
    const model::Splices& edit = log.edits[first + (r - mine.base - 1)];
    if (mine.applied && r == mine.result) continue;  // the page's own
    if (r <= rev) {                                  // seen by the page
      moving = model::transformSplices(moving, edit, model::Tie::kTheirsFirst);
      continue;
    }
    if (!mine.applied || r < mine.result) {  // before the page's own, not yet seen by it
      model::Splices moved = model::transformSplices(edit, moving, model::Tie::kMineFirst);
      moving = model::transformSplices(moving, edit, model::Tie::kTheirsFirst);
      splices = model::transformSplices(splices, moved, model::Tie::kTheirsFirst);
    } else {
      splices = model::transformSplices(splices, edit, model::Tie::kTheirsFirst);
    }
  }
  return Status::ok();
}

void TextChannel::rememberOwn(DocLog& log, const std::string& client,
                              std::optional<OwnSplice> own) {
  // Only the last splice of each page is followed, and only while it can
  // still be moved over the edits kept.
  std::erase_if(log.lastOwn, [&log](const auto& entry) {
    return log.revision - entry.second.base > kKeptEdits;
  });
  if (own) {
    log.lastOwn.insert_or_assign(client, std::move(*own));
  } else {
    log.lastOwn.erase(client);
  }
}

void TextChannel::onEvent(const crdt::DocEvent& event) {
  // A doc's text is the root text container named by its id; one event may
  // change it more than once.
  std::unordered_map<std::string, model::Splices> changed;
  // The map has no useful order; this keeps the docs in the order of their first change.
  std::vector<std::string> order;
  for (const crdt::ContainerDiff& diff : event.diffs) {
    const crdt::ContainerId& c = diff.container;
    if (!c.isRoot() || c.kind != crdt::ContainerKind::kText) continue;
    model::Splices splices = splicesOfDelta(diff.delta);
    if (splices.empty()) continue;
    auto [it, fresh] = changed.try_emplace(c.rootName);
    if (fresh) order.push_back(c.rootName);
    it->second.insert(it->second.end(), splices.begin(), splices.end());
  }
  for (const std::string& doc : order) publish(doc, std::move(changed[doc]));
}

// Dropping the oldest edit limits how far behind apply() accepts a request. The broadcast reaches
// the sender too, before apply() returns its revision.
void TextChannel::publish(const std::string& doc, model::Splices splices) {
  DocLog& log = docs_[doc];
  ++log.revision;
  log.edits.push_back(splices);
  if (log.edits.size() > kKeptEdits) log.edits.pop_front();
  peers_->broadcast(eventText("text.splices", Json{{"doc", doc},
                                                   {"rev", log.revision},
                                                   {"splices", splicesToJson(splices)},
                                                   {"client", client_}}));
}

Result<model::Splices> splicesFromJson(const Json& json) {
  if (!json.is_array()) return Status::invalidArgument("splices must be an array");
  model::Splices splices;
  for (const Json& item : json) {
    auto at = item.find("at");
    auto del = item.find("del");
    auto ins = item.find("ins");
    // Only "at" is required; a missing "del" counts as 0 and a missing "ins" as empty text. One
    // bad item refuses the whole list.
    bool fits = item.is_object() && at != item.end() && at->is_number_unsigned() &&
                (del == item.end() || del->is_number_unsigned()) &&
                (ins == item.end() || ins->is_string());
    if (!fits) return Status::invalidArgument("a splice is {at, del, ins}");
    std::uint64_t a = at->get<std::uint64_t>();
    std::uint64_t d = del == item.end() ? 0 : del->get<std::uint64_t>();
    // Checked before the casts, which would wrap: 4294967296 would become 0.
    if (a > UINT32_MAX || d > UINT32_MAX) return Status::invalidArgument("splice out of range");
    splices.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(d),
                       ins == item.end() ? u"" : model::utf8ToUtf16(ins->get<std::string>())});
  }
  return splices;
}

Json splicesToJson(const model::Splices& splices) {
  Json out = Json::array();
  for (const model::Splice& s : splices) {
    out.push_back(Json{{"at", s.at}, {"del", s.del}, {"ins", model::utf16ToUtf8(s.ins)}});
  }
  return out;
}

// Positions count text already inserted by earlier splices. Keep 2, insert "x", keep 1, remove 1
// gives {2, 0, "x"} and {4, 1, ""}: 2 + 1 + 1 = 4. Neighbouring removals and insertions grow one
// splice until something is kept.
model::Splices splicesOfDelta(const std::vector<crdt::DeltaItem>& delta) {
  model::Splices out;
  std::uint32_t position = 0;
  bool open = false;  // the last splice ends at `position` and may grow
  for (const crdt::DeltaItem& item : delta) {
    if (item.retain > 0) {
      position += item.retain;
      open = false;
    }
    if (item.remove == 0 && item.insertText.empty()) continue;
    if (!open) out.push_back({position, 0, {}});
    open = true;
    out.back().del += item.remove;
    out.back().ins += item.insertText;
    position += static_cast<std::uint32_t>(item.insertText.size());
  }
  return out;
}

}  // namespace velisk::host
