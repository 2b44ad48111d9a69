// The scene texts as the page edits them. Each doc's text has a revision,
// counted from 0 when the box opens, that every change of the text raises by
// one, whatever made it (the page, undo, a restore, another device). The page
// sends the splices it made on the revision it had; the channel moves them
// over the edits made since, applies them as one commit, and tells every page
// each change as "text.splices" {doc, rev, splices, client}. Core thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/status.h"
#include "crdt/doc.h"
#include "host/peers.h"
#include "host/protocol.h"
#include "model/project_model.h"
#include "model/splice.h"

namespace velisk::host {

class TextChannel {
 public:
  // Edits kept per doc to move late splices over; older revisions are refused.
  static constexpr std::size_t kKeptEdits = 1000;

  // Follows `model`'s document; `model` and `peers` must outlive it.
  TextChannel(model::ProjectModel* model, Peers* peers);
  ~TextChannel();
  TextChannel(const TextChannel&) = delete;
  TextChannel& operator=(const TextChannel&) = delete;

  std::uint64_t revision(const std::string& doc) const;

  // Applies `splices` made by `client` on revision `rev` of `doc`'s text and
  // returns the revision the text is at afterwards. With `after`, the
  // splices were made on revision `rev` with the client's last splice, made
  // on revision `after` and not yet answered, already applied: what a page
  // that is going away sends at once instead of waiting for that answer.
  // Errors: kInvalidArgument for a revision the channel never gave, splices
  // that do not fit, or an `after` that is not the client's last splice;
  // kNotFound for a revision too old to move over ("stale revision") and
  // for an unknown doc.
  Result<std::uint64_t> apply(const std::string& doc, std::uint64_t rev, model::Splices splices,
                              const std::string& client,
                              std::optional<std::uint64_t> after = std::nullopt);

 private:
  // The last splice a client had applied: as it was sent, on `base`.
  struct OwnSplice {
    std::uint64_t base = 0;
    model::Splices splices;
    std::uint64_t result = 0;  // the revision after it
    bool applied = false;      // false when it came to nothing (result: no edit of its own)
  };
  struct DocLog {
    std::uint64_t revision = 0;
    std::deque<model::Splices> edits;                    // the last ones, ending at `revision`
    std::unordered_map<std::string, OwnSplice> lastOwn;  // by client
  };
  Status moveAfterOwn(const DocLog& log, const std::string& doc, std::uint64_t rev,
                      std::uint64_t after, model::Splices& splices,
                      const std::string& client) const;
  static void rememberOwn(DocLog& log, const std::string& client, std::optional<OwnSplice> own);
  void onEvent(const crdt::DocEvent& event);
  void publish(const std::string& doc, model::Splices splices);

  model::ProjectModel* model_;
  Peers* peers_;
  crdt::SubscriptionId subscription_ = 0;
  std::unordered_map<std::string, DocLog> docs_;
  std::string client_;  // who made the change being committed ("" : the core)
};

// The params and results of "text.splice" and "text.splices" in JSON:
// [{"at": n, "del": n, "ins": "..."}].
Result<model::Splices> splicesFromJson(const Json& json);
Json splicesToJson(const model::Splices& splices);

// One change of a text as the engine reports it, as splices.
model::Splices splicesOfDelta(const std::vector<crdt::DeltaItem>& delta);

}  // namespace velisk::host
