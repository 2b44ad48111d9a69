// The open box on the core thread and its protocol methods.
#include "host/open_box.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "host/params.h"
#include "model/markup.h"
#include "store/data_folder.h"

namespace velisk::host {

// Shared between LoopTimers and the closures it has posted to the loop. An id is in live from
// schedule() until its task starts or is cancelled; the closures hold only a weak pointer, so they
// may outlast the LoopTimers.
struct LoopTimers::Shared {
  std::set<store::TimerId> live;
  // Counts up and is not wound back, so a late cancel() of a timer that already ran cannot hit a
  // newer one.
  store::TimerId next = 1;
};

LoopTimers::LoopTimers(EventLoop* loop) : loop_(loop), shared_(std::make_shared<Shared>()) {}

// Pending closures stay in the loop, but when they run they find no live id, or no Shared at all,
// and return without touching their task.
LoopTimers::~LoopTimers() { shared_->live.clear(); }

double LoopTimers::nowMs() const { return store::TimerQueue::systemNowMs(); }

store::TimerId LoopTimers::schedule(double delayMs, std::function<void()> task) {
  store::TimerId id = shared_->next++;
  shared_->live.insert(id);
  // A negative delay counts as zero and fractions are cut off: 80.9 becomes 80 ms.
  auto delay = std::chrono::milliseconds(static_cast<long long>(delayMs < 0 ? 0 : delayMs));
  std::weak_ptr<Shared> weak = shared_;
  loop_->postDelayed(delay, [weak, id, task = std::move(task)] {
    auto shared = weak.lock();
    // The erase both tests and claims the id. It happens before the task runs, so a task that
    // cancels its own id or schedules a new timer meets a consistent set.
    if (!shared || shared->live.erase(id) == 0) return;  // cancelled or gone
    task();
  });
  return id;
}

// Only the id is removed; the posted closure still wakes after its delay and then does nothing.
// Cancelling an id that has run or was never given has no effect.
void LoopTimers::cancel(store::TimerId id) { shared_->live.erase(id); }

// Builds the parts in the order they depend on each other: timers, then the store that is given
// them, then the box started on that store. The OpenBox is on the heap from the start because the
// store receives the address of its status_, which must not move when the result is handed to the
// caller.
Result<std::unique_ptr<OpenBox>> OpenBox::open(store::FileSystem* fs, store::LocalStorage* storage,
                                               const std::string& dataFolder, EventLoop* loop) {
  std::unique_ptr<OpenBox> open(new OpenBox());
  open->ownedTimers_ = std::make_unique<LoopTimers>(loop);
  open->timers_ = open->ownedTimers_.get();
  open->store_ = std::make_unique<store::DesktopBoxStore>(fs, store::defaultBoxPath(dataFolder),
                                                          open->timers_, &open->status_);
  store::ActiveBoxEnv env;
  env.store = open->store_.get();
  env.storage = storage;
  auto box = store::ActiveBox::start(std::move(env));
  // On failure the half-built OpenBox is destroyed here; its destructor calls close(), which
  // returns at once because box_ is still null.
  if (!box) return box.status();
  open->box_ = std::move(*box);
  return open;
}

// The status is dropped here, so a caller that needs to know whether closing succeeded must call
// close() itself beforehand.
OpenBox::~OpenBox() { (void)close(); }

// May be called more than once: after the first call box_ is null and later calls answer ok. A
// failed close still lets the box go, and its status is returned.
Status OpenBox::close() {
  if (!box_) return Status::ok();
  Status closed = box_->close();
  // Read after close() and before the reset: the value belongs to the box and would be lost with
  // it.
  pendingKept_ = box_->pendingKept();
  box_.reset();
  return closed;
}

namespace {

// Writes only the fields that are set, so the page reads a missing key as "not set". Clearing the
// last field therefore gives an empty object, not a row of nulls.
Json metaToJson(const model::NodeMeta& meta) {
  Json out = Json::object();
  auto put = [&out](const char* key, const auto& field) {
    if (field) out[key] = *field;
  };
  put("synopsis", meta.synopsis);
  put("synopsisSeal", meta.synopsisSeal);
  put("synopsisIA", meta.synopsisIA);
  put("status", meta.status);
  put("label", meta.label);
  put("sectionType", meta.sectionType);
  put("includeInCompile", meta.includeInCompile);
  put("goalKind", meta.goalKind);
  put("deadline", meta.deadline);
  put("sceneNumber", meta.sceneNumber);
  put("language", meta.language);
  put("mode", meta.mode);
  put("author", meta.author);
  put("role", meta.role);
  put("capturedAt", meta.capturedAt);
  put("labelNames", meta.labelNames);
  put("display", meta.display);
  // These two hold crdt values with no direct conversion here, so they go through their own JSON
  // text and are parsed back.
  if (meta.keywords) out["keywords"] = Json::parse(crdt::Value(*meta.keywords).toJson());
  if (meta.bookStyle) out["bookStyle"] = Json::parse(crdt::Value(*meta.bookStyle).toJson());
  return out;
}

Json saveStatusJson(const store::SaveStatus& status) {
  Json json{{"state", std::string(store::saveStateName(status.state))}};
  if (status.atMs) json["at"] = *status.atMs;
  return json;
}

// How the box opened, for the page's banner: a file kept aside under its new
// name, or why the box is read-only.
Json openingJson(const store::ActiveBox::Opening& opening) {
  // Any outcome other than kOpened and kNew is reported as movedAside.
  const char* outcome = opening.outcome == store::OpenOutcome::kOpened ? "opened"
                        : opening.outcome == store::OpenOutcome::kNew  ? "new"
                                                                       : "movedAside";
  // hold is always present, null when the box is not held, whereas problem is added only when
  // there is one.
  Json json{{"outcome", outcome}, {"keptAs", opening.movedAside}, {"hold", nullptr}};
  if (!opening.problem.isOk()) json["problem"] = opening.problem.message();
  if (opening.hold) {
    json["hold"] =
        Json{{"reason",
              opening.hold->reason == store::HoldReason::kNewerJournal ? "newerJournal" : "record"},
             {"detail", opening.hold->detail}};
  }
  return json;
}

// Lists only docs whose revision is above zero; a doc missing from the answer is at revision 0. A
// box whose texts have not been touched gives an empty object.
Json revisionsJson(const model::Project& project, const TextChannel& texts) {
  Json revs = Json::object();
  project.nodes.forEach([&](const model::NodePtr& node) {
    if (!node->isDoc()) return;
    if (std::uint64_t rev = texts.revision(node->id); rev > 0) revs[node->id] = rev;
  });
  return revs;
}

// While a past version is shown, or the box is held read-only, nothing may change.
Status requireWritable(store::ActiveBox& box) { return box.requireWritable(); }

// Applies a page's edit to one doc. The page names the revision it was looking at, and the text
// channel fits the splices to the current text: an insert of "!" at 0 made on revision 0, arriving
// after "Once" was inserted at 0, gives "Once!". The answer is the revision reached, which the
// page uses as the base of its next edit.
Result<Json> textSplice(OpenBox* open, BoxPublisher* publisher, const Json& params) {
  store::ActiveBox& box = open->box();
  // Comes before any parameter check, so a read-only box gives that reason even for a malformed
  // request.
  VELISK_RETURN_IF_ERROR(requireWritable(box));
  auto doc = stringParam(params, "doc");
  if (!doc) return doc.status();
  auto rev = params.find("rev");
  // Whole numbers from zero up are unsigned once parsed; -1, 1.5 or "1" are refused here, before
  // the get below would convert them.
  if (rev == params.end() || !rev->is_number_unsigned()) {
    return Status::invalidArgument("text.splice needs the revision it was made on");
  }
  auto client = params.find("client");
  std::string clientId =
      client != params.end() && client->is_string() ? client->get<std::string>() : std::string();
  const model::Node* node = box.project()->node(*doc);
  if (!node || !node->isDoc()) return Status::notFound("unknown doc: " + *doc);
  auto splices = splicesFromJson(params.value("splices", Json()));
  if (!splices) return splices.status();
  std::optional<std::uint64_t> after;
  // Optional: a missing or null "after" means the splice follows no other, while any other value
  // that is not an unsigned number is an error.
  if (auto follows = params.find("after"); follows != params.end() && !follows->is_null()) {
    if (!follows->is_number_unsigned()) {
      return Status::invalidArgument("text.splice follows a splice by its revision");
    }
    after = follows->get<std::uint64_t>();
  }
  auto now = publisher->texts().apply(*doc, rev->get<std::uint64_t>(), std::move(*splices),
                                      clientId, after);
  if (!now) return now.status();
  // Reached only when apply() succeeded, so a refused splice leaves the box unbumped.
  box.bumpText();
  return Json{{"rev", *now}};
}

// Several docs' texts at once, each with its revision: {"texts": {id:
// {content, rev}}}; an id that names no doc (one removed meanwhile) is left out.
Result<Json> textsGet(OpenBox* open, BoxPublisher* publisher, const Json& params) {
  auto docs = stringList(params, "docs");
  if (!docs) return docs.status();
  const model::Project& project = *open->box().project();
  Json texts = Json::object();
  for (const std::string& id : *docs) {
    const model::Node* node = project.node(id);
    if (!node || !node->isDoc()) continue;
    texts[id] = Json{{"content", model::utf16ToUtf8(node->content)},
                     {"rev", publisher->texts().revision(id)}};
  }
  return Json{{"texts", std::move(texts)}};
}

}  // namespace

// The page's form of a node: children only on folders, content only on docs and only when asked
// for, meta and goal only when set, parent null where there is none. publish() compares two of
// these without content to decide whether a node changed, so a field added here also becomes a
// reason to send a patch.
Json nodeToJson(const model::Node& node, bool withContent) {
  Json n{{"id", node.id},
         {"kind", node.isDoc() ? "doc" : "folder"},
         {"title", node.title},
         {"parent", node.parent ? Json(*node.parent) : Json(nullptr)}};
  if (node.isFolder()) n["children"] = node.children;
  if (node.isDoc() && withContent) n["content"] = model::utf16ToUtf8(node.content);
  if (node.meta) n["meta"] = metaToJson(*node.meta);
  if (node.goal) n["goal"] = *node.goal;
  return n;
}

namespace {

// White space as the page trims it (String.prototype.trim).
bool isPageSpace(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// At most this many UTF-16 units of an untitled doc's first line travel
// without its text: more than any title shows.
constexpr std::size_t kLeadUnits = 120;

// The first line of `text` holding more than white space, trimmed and cut
// to kLeadUnits (never inside a surrogate pair); empty when there is none.
std::u16string leadLine(std::u16string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    // With no further newline, find() gives npos and min() turns it into the end of the text, so
    // the last line needs no newline.
    std::size_t end = std::min(text.find(u'\n', start), text.size());
    std::size_t first = start;
    while (first < end && isPageSpace(text[first])) ++first;
    std::size_t last = end;
    while (last > first && isPageSpace(text[last - 1])) --last;
    if (first < last) {
      std::size_t cut = std::min(last, first + kLeadUnits);
      // Steps back one unit when the cut would fall between the halves of a surrogate pair. With
      // 119 letters and then an emoji, the cut at 120 follows the high half and moves to 119. When
      // nothing is cut off, cut equals last and the text is left alone.
      if (cut < last && cut > first && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
      return std::u16string(text.substr(first, cut - first));
    }
    // After the last line this is one past the size, which ends the loop.
    start = end + 1;
  }
  return {};
}

// A doc without its text: its length in UTF-16 units and its number of lines
// (what the page sizes the scene by until the text comes), and for an
// untitled doc the first line its title is read from.
void putOutline(Json& json, const model::Node& node) {
  json["length"] = node.content.size();
  // One more than the newlines, so an empty text counts as one line.
  json["lines"] = 1 + std::count(node.content.begin(), node.content.end(), u'\n');
  // A title of nothing but these blanks counts as untitled, as does an empty one. The lead is then
  // sent even when it is empty.
  if (node.title.find_first_not_of(" \t\r\n") == std::string::npos) {
    json["lead"] = model::utf16ToUtf8(leadLine(node.content));
  }
}

}  // namespace

Json projectToJson(const model::Project& project, ProjectTexts texts) {
  Json nodes = Json::object();
  project.nodes.forEach([&](const model::NodePtr& node) {
    Json json = nodeToJson(*node, texts == ProjectTexts::kWhole);
    if (node->isDoc() && texts == ProjectTexts::kOutline) putOutline(json, *node);
    nodes[node->id] = std::move(json);
  });
  return Json{{"rootId", project.rootId},
              {"inboxId", project.inboxId},
              {"trashId", project.trashId},
              {"nodes", std::move(nodes)}};
}

// The box must already be open, since the text channel and the first published_ snapshot come from
// it. That snapshot is the baseline: pages hear only of changes made after this point.
BoxPublisher::BoxPublisher(OpenBox* open, Peers* peers, Topics* topics)
    : open_(open),
      peers_(peers),
      topics_(topics),
      texts_(std::make_unique<TextChannel>(&open->box().lp(), peers)),
      published_(open->box().project()) {
  // The arguments are ignored because publish() reads the current project from the box itself.
  viewListener_ = open_->box().subscribeViews(
      [this](const model::ProjectPtr&, const store::DerivedViewPtr&) { publish(); });
  saveListener_ =
      open_->saveStatusBoard().subscribe([this](const store::SaveStatus&) { topics_->refresh(); });
  // The topic callbacks keep raw pointers and run later, so they must not be asked once the box is
  // closed. replaceModel() opens the new model inside the same box, which keeps this pointer
  // valid.
  store::ActiveBox* box = &open_->box();
  topics_->define("words", [box] {
    return Json{{"words", box->words()}, {"session", box->sessionWords()}};
  });
  topics_->define("save", [open] { return saveStatusJson(open->saveStatus()); });
}

BoxPublisher::~BoxPublisher() {
  // The box may have been closed before the publisher goes; its view subscription went with it.
  // The status board is reached through the OpenBox, which therefore has to outlive the publisher.
  if (open_->hasBox()) open_->box().unsubscribeViews(viewListener_);
  open_->saveStatusBoard().unsubscribe(saveListener_);
}

// Swaps the whole model and has pages reload instead of patching. While texts_ is null, any
// publish() set off by the opening returns at once. The opening's status is returned last: even if
// it is an error, the channel is rebuilt and the pages and listeners are told.
Status BoxPublisher::replaceModel(std::unique_ptr<model::ProjectModel> model) {
  texts_.reset();  // it follows the old model's document, which goes now
  Status opened = open_->box().open(std::move(model));
  texts_ = std::make_unique<TextChannel>(&open_->box().lp(), peers_);
  // Moves the baseline to the new model, so the next publish() does not compare it with the old
  // one.
  published_ = open_->box().project();
  peers_->broadcast(eventText("project.reload", Json::object()));
  topics_->refresh();
  for (const auto& listener : listeners_) listener();
  return opened;
}

// Compares the current project with the last one sent and broadcasts the nodes that differ. It
// runs from the view listener and after each request, so it often finds the same snapshot; it then
// only refreshes topics and calls the listeners.
void BoxPublisher::publish() {
  if (!texts_) return;  // the model is being replaced: replaceModel tells the pages
  model::ProjectPtr now = open_->box().project();
  if (now != published_) {
    Json changed = Json::object();
    Json removed = Json::array();
    now->nodes.forEach([&](const model::NodePtr& node) {
      model::NodePtr before = published_->nodePtr(node->id);
      // Snapshots share the nodes that did not change, so an equal pointer settles most nodes
      // without building any JSON.
      if (before == node) return;
      if (!before) {  // a new node comes whole, with its text's revision
        Json value = nodeToJson(*node, true);
        if (node->isDoc()) value["rev"] = texts_->revision(node->id);
        changed[node->id] = std::move(value);
        return;
      }
      Json value = nodeToJson(*node, false);
      // Pages get text changes as splices from the text channel, so a patch would only repeat
      // them.
      if (nodeToJson(*before, false) == value) return;  // only its text changed
      changed[node->id] = std::move(value);
    });
    published_->nodes.forEach([&](const model::NodePtr& node) {
      if (!now->node(node->id)) removed.push_back(node->id);
    });
    bool rootsMoved = now->rootId != published_->rootId || now->inboxId != published_->inboxId ||
                      now->trashId != published_->trashId;
    // Moved forward even when no patch follows: a change of text alone must not be compared again
    // at the next call. Both passes over the old snapshot have to be done by now.
    published_ = now;
    if (!changed.empty() || !removed.empty() || rootsMoved) {
      Json patch{{"changed", std::move(changed)}, {"removed", std::move(removed)}};
      if (rootsMoved) {
        patch["rootId"] = now->rootId;
        patch["inboxId"] = now->inboxId;
        patch["trashId"] = now->trashId;
      }
      peers_->broadcast(eventText("project.patch", patch));
    }
  }
  topics_->refresh();
  for (const auto& listener : listeners_) listener();
}

// The handlers keep the raw pointers given here, so open, publisher and topics must live as long
// as requests can reach the dispatcher.
void addBoxMethods(Dispatcher& dispatcher, OpenBox* open, BoxPublisher* publisher, Topics* topics) {
  dispatcher.add("project.full", [open, publisher](const Json& params) -> Result<Json> {
    store::ActiveBox& box = open->box();
    const model::Project& project = *box.project();
    // {"texts": false}: the tree first, the texts asked later with text.get.
    auto texts = params.is_object() && params.value("texts", Json(true)) == Json(false)
                     ? ProjectTexts::kOutline
                     : ProjectTexts::kWhole;
    // The tree and the revisions are read in the same handler, so a page can use them together as
    // the base of its first splices.
    return Json{{"project", projectToJson(project, texts)},
                {"boxId", box.boxes().current()},
                {"revs", revisionsJson(project, publisher->texts())},
                {"readOnly", !box.requireWritable().isOk()},
                {"words", box.words()},
                {"save", saveStatusJson(open->saveStatus())},
                {"opening", openingJson(box.opening())}};
  });
  dispatcher.add("box.releaseHold", [open](const Json&) -> Result<Json> {
    auto kept = open->box().releaseHold();
    if (!kept) return kept.status();
    return Json{{"kept", *kept}};
  });
  // Replaces the whole text without asking for a revision, unlike text.splice.
  dispatcher.add("project.setContent", [open](const Json& params) -> Result<Json> {
    store::ActiveBox& box = open->box();
    VELISK_RETURN_IF_ERROR(requireWritable(box));
    auto id = stringParam(params, "id");
    auto content = stringParam(params, "content");
    if (!id || !content)
      return Status::invalidArgument("project.setContent needs an id and content");
    VELISK_RETURN_IF_ERROR(box.lp().setContent(*id, model::utf8ToUtf16(*content)));
    box.bumpText();
    return Json::object();
  });
  dispatcher.add("text.splice", [open, publisher](const Json& params) {
    return textSplice(open, publisher, params);
  });
  // Takes either a "docs" list or a single "doc". An unknown id in the list is skipped, while an
  // unknown single doc is a NotFound error.
  dispatcher.add("text.get", [open, publisher](const Json& params) -> Result<Json> {
    if (params.is_object() && params.contains("docs")) return textsGet(open, publisher, params);
    auto doc = stringParam(params, "doc");
    if (!doc) return doc.status();
    const model::Node* node = open->box().project()->node(*doc);
    if (!node || !node->isDoc()) return Status::notFound("unknown doc: " + *doc);
    return Json{{"content", model::utf16ToUtf8(node->content)},
                {"rev", publisher->texts().revision(*doc)}};
  });
  // Registered per peer because a subscription belongs to the connection that asked; the id comes
  // from the dispatcher, not from the parameters.
  dispatcher.addForPeer("topic.subscribe",
                        [topics](const Json& params, PeerId from) -> Result<Json> {
                          auto name = stringParam(params, "name");
                          if (!name) return name.status();
                          VELISK_RETURN_IF_ERROR(topics->subscribe(from, *name));
                          return Json::object();
                        });
  dispatcher.addForPeer("topic.unsubscribe",
                        [topics](const Json& params, PeerId from) -> Result<Json> {
                          auto name = stringParam(params, "name");
                          if (!name) return name.status();
                          topics->unsubscribe(from, *name);
                          return Json::object();
                        });
  dispatcher.add("save.status", [open](const Json&) -> Result<Json> {
    return saveStatusJson(open->saveStatus());
  });
  // Runs after every request, so what a handler changed reaches the pages without the handler
  // having to publish it.
  dispatcher.setAfterEach([publisher] { publisher->publish(); });
}

}  // namespace velisk::host
