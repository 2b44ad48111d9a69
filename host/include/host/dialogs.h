// The native dialog methods, "dialog.open" and "dialog.save": the core asks a
// DialogPresenter (the window's, on the GTK thread) and answers when it hears
// back; a picked path joins the access policy's picked set.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "host/file_access.h"
#include "host/protocol.h"

namespace velisk::host {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "tavlo", "md"
};

struct DialogRequest {
  bool save = false;       // "dialog.save"; else "dialog.open"
  bool directory = false;  // open: pick a folder
  std::vector<FileFilter> filters;
  std::string defaultPath;  // save: the proposed path or name; may be empty
};

// Reads the params of "dialog.open" ({directory?, filters?}) or "dialog.save"
// ({defaultPath?, filters?}). Errors: kInvalidArgument on a malformed filter.
Result<DialogRequest> parseDialogRequest(bool save, const Json& params);

// Shows native dialogs. `present` is called on the core thread; `done` must be
// called exactly once, on the core thread, with the picked path or nothing
// (cancelled).
class DialogPresenter {
 public:
  using Done = std::function<void(std::optional<std::string> path)>;
  virtual ~DialogPresenter() = default;
  virtual void present(DialogRequest request, Done done) = 0;
};

// The message before the dispatcher where dialogs exist: "dialog.*" requests
// go to the presenter and are answered later, every other one to `dispatcher`
// at once. Core thread only; every pointer outlives the router.
class DialogRouter {
 public:
  using Reply = std::function<void(std::string text)>;
  DialogRouter(const Dispatcher* dispatcher, DialogPresenter* presenter, FileAccessPolicy* policy)
      : dispatcher_(dispatcher), presenter_(presenter), policy_(policy) {}

  // Answers the request `text` from `from` through `reply`, exactly once.
  void handle(std::string_view text, Reply reply, PeerId from = kNoPeer);

  // A method answered once its dialog closes: `dialog` makes the dialog from
  // the params (or refuses them), `picked` acts on the chosen path and makes
  // the answer; a cancelled dialog answers null.
  struct PickMethod {
    std::function<Result<DialogRequest>(const Json& params)> dialog;
    std::function<Result<Json>(const std::string& path)> picked;
  };
  void addPickMethod(std::string name, PickMethod method);

  // A method answered once a dialog that picks no path closes (the print
  // dialog): `run` gets the params and calls `answer` exactly once, on the
  // core thread.
  using Answer = std::function<void(Result<Json> answer)>;
  using LaterMethod = std::function<void(const Json& params, Answer answer)>;
  void addLaterMethod(std::string name, LaterMethod method);

 private:
  void presentPick(const Request& request, const PickMethod& method, Reply reply);

  const Dispatcher* dispatcher_;
  DialogPresenter* presenter_;
  FileAccessPolicy* policy_;
  std::map<std::string, PickMethod, std::less<>> picks_;
  std::map<std::string, LaterMethod, std::less<>> laters_;
};

// The text of the dialog methods' failure where no window is.
inline constexpr std::string_view kNoDialogsText = "no native dialogs in serve mode";

// Adds "dialog.open" and "dialog.save" failing with kInvalidArgument
// kNoDialogsText (what `velisk serve` answers; a DialogRouter goes first in the window).
void addNoDialogMethods(Dispatcher& dispatcher);

}  // namespace velisk::host
