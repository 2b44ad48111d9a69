// A dialog presenter for tests: it records each dialog asked for and keeps
// its `done`, for the test to answer (a path, or nothing: cancelled).
#pragma once

#include <vector>

#include "host/dialogs.h"

namespace velisk::host {

class ScriptedPresenter : public DialogPresenter {
 public:
  void present(DialogRequest request, Done done) override {
    requests.push_back(std::move(request));
    pending.push_back(std::move(done));
  }
  std::vector<DialogRequest> requests;
  std::vector<Done> pending;
};

}  // namespace velisk::host
