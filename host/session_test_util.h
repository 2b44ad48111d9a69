// A core session on a fresh temporary data folder, and requests to it made as
// a transport makes them (posted to the core thread): the frame of the tests
// of the protocol's methods.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/core_session.h"

namespace velisk::host {

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "velisk-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    reopen();
  }
  void TearDown() override {
    session_.reset();
    std::filesystem::remove_all(folder_);
  }

  // Closes the session, if one is open, and opens a new one on the same folder.
  void reopen() {
    session_.reset();
    std::ostringstream warnings;
    auto session = CoreSession::open(folder_, warnings);
    ASSERT_TRUE(session.isOk()) << session.status().toString();
    session_ = std::move(*session);
  }

  // Runs `task` on the core thread and waits for it.
  void onCore(const std::function<void()>& task) {
    std::promise<void> done;
    session_->core().post([&] {
      task();
      done.set_value();
    });
    done.get_future().get();
  }

  // The whole answer, {id, r} or {id, e}, to one request from `from`, by
  // the session's dispatcher or by `dispatcher`.
  Json answer(const std::string& method, const Json& params = Json::object(), PeerId from = kNoPeer,
              const Dispatcher* dispatcher = nullptr) {
    std::string text = Json{{"id", ++lastId_}, {"m", method}, {"p", params}}.dump();
    std::string reply;
    onCore([&] { reply = (dispatcher ? *dispatcher : session_->dispatcher()).handle(text, from); });
    return Json::parse(reply);
  }

  // The answer's "r", or its "e" under "error".
  Json call(const std::string& method, const Json& params = Json::object(), PeerId from = kNoPeer,
            const Dispatcher* dispatcher = nullptr) {
    Json reply = answer(method, params, from, dispatcher);
    return reply.contains("r") ? reply["r"] : Json{{"error", reply["e"]}};
  }

  // Connects a page `peer` whose messages gather in heard_[peer] (read them
  // between calls: they are written on the core thread).
  void listen(PeerId peer) {
    onCore([&] {
      session_->peers().add(peer, [this, peer](const std::string& text) {
        heard_[peer].push_back(Json::parse(text));
      });
    });
  }

  std::string folder_;
  std::unique_ptr<CoreSession> session_;
  std::map<PeerId, std::vector<Json>> heard_;

 private:
  int lastId_ = 0;
};

}  // namespace velisk::host
