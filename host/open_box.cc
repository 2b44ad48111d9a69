// The open box on the core thread and its protocol methods.
#include "host/open_box.h"

#include <chrono>
#include <set>

#include "model/markup.h"
#include "store/data_folder.h"

namespace velisk::host {

struct LoopTimers::Shared {
  std::set<store::TimerId> live;
  store::TimerId next = 1;
};

LoopTimers::LoopTimers(EventLoop* loop) : loop_(loop), shared_(std::make_shared<Shared>()) {}

LoopTimers::~LoopTimers() { shared_->live.clear(); }

double LoopTimers::nowMs() const { return store::TimerQueue::systemNowMs(); }

store::TimerId LoopTimers::schedule(double delayMs, std::function<void()> task) {
  store::TimerId id = shared_->next++;
  shared_->live.insert(id);
  auto delay = std::chrono::milliseconds(static_cast<long long>(delayMs < 0 ? 0 : delayMs));
  std::weak_ptr<Shared> weak = shared_;
  loop_->postDelayed(delay, [weak, id, task = std::move(task)] {
    auto shared = weak.lock();
    if (!shared || shared->live.erase(id) == 0) return;  // cancelled or gone
    task();
  });
  return id;
}

void LoopTimers::cancel(store::TimerId id) { shared_->live.erase(id); }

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
  if (!box) return box.status();
  open->box_ = std::move(*box);
  return open;
}

OpenBox::~OpenBox() { (void)close(); }

Status OpenBox::close() {
  if (!box_) return Status::ok();
  Status closed = box_->close();
  box_.reset();
  return closed;
}

Json projectToJson(const model::Project& project) {
  Json nodes = Json::object();
  project.nodes.forEach([&](const model::NodePtr& node) {
    Json n{{"id", node->id},
           {"kind", node->isDoc() ? "doc" : "folder"},
           {"title", node->title},
           {"parent", node->parent ? Json(*node->parent) : Json(nullptr)}};
    if (node->isDoc()) {
      n["content"] = model::utf16ToUtf8(node->content);
    } else {
      n["children"] = node->children;
    }
    if (node->goal) n["goal"] = *node->goal;
    nodes[node->id] = std::move(n);
  });
  return Json{{"rootId", project.rootId},
              {"inboxId", project.inboxId},
              {"trashId", project.trashId},
              {"nodes", std::move(nodes)}};
}

namespace {

Json saveStatusJson(const store::SaveStatus& status) {
  Json json{{"state", std::string(store::saveStateName(status.state))}};
  if (status.atMs) json["at"] = *status.atMs;
  return json;
}

}  // namespace

void addBoxMethods(Dispatcher& dispatcher, OpenBox* open) {
  dispatcher.add("project.full", [open](const Json&) -> Result<Json> {
    store::ActiveBox& box = open->box();
    return Json{{"project", projectToJson(*box.project())},
                {"words", box.words()},
                {"save", saveStatusJson(open->saveStatus())}};
  });
  dispatcher.add("project.setContent", [open](const Json& params) -> Result<Json> {
    auto id = params.find("id");
    auto content = params.find("content");
    if (id == params.end() || !id->is_string() || content == params.end() ||
        !content->is_string()) {
      return Status::invalidArgument("project.setContent needs a string id and content");
    }
    store::ActiveBox& box = open->box();
    VELISK_RETURN_IF_ERROR(box.lp().setContent(id->get<std::string>(),
                                               model::utf8ToUtf16(content->get<std::string>())));
    box.bumpText();
    return Json::object();
  });
  dispatcher.add("save.status", [open](const Json&) -> Result<Json> {
    return saveStatusJson(open->saveStatus());
  });
}

}  // namespace velisk::host
