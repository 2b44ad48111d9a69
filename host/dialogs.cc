// The dialog methods: params read on the core thread, the presenter asked,
// the answer sent (and the picked path allowed) when it calls back.
#include "host/dialogs.h"

#include <memory>
#include <utility>

namespace velisk::host {

// Reads only what fits the kind of dialog: "directory" counts for opening and "defaultPath" for
// saving. Either one is ignored when it has the wrong type, while malformed filters refuse the
// whole request.
Result<DialogRequest> parseDialogRequest(bool save, const Json& params) {
  DialogRequest request;
  request.save = save;
  auto directory = params.find("directory");
  if (!save && directory != params.end() && directory->is_boolean()) {
    request.directory = directory->get<bool>();
  }
  auto defaultPath = params.find("defaultPath");
  if (save && defaultPath != params.end() && defaultPath->is_string()) {
    request.defaultPath = defaultPath->get<std::string>();
  }
  auto filters = params.find("filters");
  // A missing or null list means no filters and is not an error.
  if (filters == params.end() || filters->is_null()) return request;
  if (!filters->is_array()) return Status::invalidArgument("filters: not a list");
  for (const Json& filter : *filters) {
    auto name = filter.is_object() ? filter.find("name") : filter.end();
    if (!filter.is_object() || name == filter.end() || !name->is_string()) {
      return Status::invalidArgument("filters: each needs a name");
    }
    FileFilter out{name->get<std::string>(), {}};
    auto extensions = filter.find("extensions");
    if (extensions == filter.end() || !extensions->is_array()) {
      return Status::invalidArgument("filters: each needs a list of extensions");
    }
    for (const Json& extension : *extensions) {
      // The type is tested first because reading a non-string as a string throws. An empty
      // extension is refused, but an empty list of extensions passes.
      if (!extension.is_string() || extension.get<std::string>().empty()) {
        return Status::invalidArgument("filters: an extension is not a name");
      }
      out.extensions.push_back(extension.get<std::string>());
    }
    request.filters.push_back(std::move(out));
  }
  return request;
}

// A method added again under the same name replaces the earlier one.
void DialogRouter::addPickMethod(std::string name, PickMethod method) {
  picks_.insert_or_assign(std::move(name), std::move(method));
}

void DialogRouter::addLaterMethod(std::string name, LaterMethod method) {
  laters_.insert_or_assign(std::move(name), std::move(method));
}

// The presenter may call back long after handle() has returned, so the callback holds its own
// copies of the id and of the picked function, and owns the reply.
void DialogRouter::presentPick(const Request& request, const PickMethod& method, Reply reply) {
  Result<DialogRequest> dialog = method.dialog(request.params);
  if (!dialog) {
    reply(errorText(request.id, dialog.status()));
    return;
  }
  presenter_->present(std::move(*dialog),
                      [picked = method.picked, id = request.id,
                       reply = std::move(reply)](std::optional<std::string> path) {
                        // Closing the dialog without a choice is a normal outcome, answered with
                        // null.
                        if (!path) {
                          reply(answerText(id, nullptr));
                          return;
                        }
                        Result<Json> answer = picked(*path);
                        reply(answer ? answerText(id, *answer) : errorText(id, answer.status()));
                      });
}

// Sends a request down one of four roads: pick methods, later methods, the two built-in dialogs,
// then the dispatcher for the rest. The reply is moved into the road taken, and may be called
// after this returns.
void DialogRouter::handle(std::string_view text, Reply reply, PeerId from) {
  Result<Request> request = parseRequest(text);
  if (request) {
    if (auto pick = picks_.find(request->method); pick != picks_.end()) {
      presentPick(*request, pick->second, std::move(reply));
      return;
    }
    if (auto later = laters_.find(request->method); later != laters_.end()) {
      later->second(request->params,
                    [id = request->id, reply = std::move(reply)](Result<Json> answer) {
                      reply(answer ? answerText(id, *answer) : errorText(id, answer.status()));
                    });
      return;
    }
  }
  // Text that does not parse also goes to the dispatcher, which words the error answer. The parse
  // result is tested first, as there is no method name to compare without it.
  if (!request || (request->method != "dialog.open" && request->method != "dialog.save")) {
    reply(dispatcher_->handle(text, from));
    return;
  }
  bool save = request->method == "dialog.save";
  Result<DialogRequest> dialog = parseDialogRequest(save, request->params);
  if (!dialog) {
    reply(errorText(request->id, dialog.status()));
    return;
  }
  // Worked out before the request is moved into the presenter. Saving comes first, so a save never
  // asks for a folder.
  PickKind kind = save                ? PickKind::kSaveFile
                  : dialog->directory ? PickKind::kOpenFolder
                                      : PickKind::kOpenFile;
  // The callback captures this pointer and not the router, so it is the policy that must still be
  // there when the dialog closes.
  FileAccessPolicy* policy = policy_;
  presenter_->present(
      std::move(*dialog),
      [policy, kind, id = request->id, reply = std::move(reply)](std::optional<std::string> path) {
        if (!path) {
          reply(answerText(id, nullptr));
          return;
        }
        // The path is allowed before it is answered, so the page can use it as soon as it hears of
        // it. If the policy refuses it, the page gets the error and not the path.
        Status picked = policy->addPicked(*path, kind);
        if (!picked) {
          reply(errorText(id, picked));
          return;
        }
        reply(answerText(id, *path));
      });
}

// Registers both names so that they answer with a text explaining the refusal.
void addNoDialogMethods(Dispatcher& dispatcher) {
  for (const char* method : {"dialog.open", "dialog.save"}) {
    dispatcher.add(method, [](const Json&) -> Result<Json> {
      return Status::invalidArgument(kNoDialogsText);
    });
  }
}

}  // namespace velisk::host
