// Reading requests, dispatching, and the first methods over a memory storage.
#include "host/protocol.h"

#include <gtest/gtest.h>

#include <map>

#include "host/core_methods.h"
#include "host/version.h"

namespace velisk::host {
namespace {

// LocalStorage in memory; `failWrites` makes every write fail.
class MemoryStorage final : public store::LocalStorage {
 public:
  // The map's std::less<> lets find take the string_view as it is, without building a string.
  std::optional<std::string> get(std::string_view key) const override {
    auto it = values_.find(key);
    return it == values_.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  Status set(std::string_view key, std::string_view value) override {
    // The failure is returned before the map is touched, so a failed write leaves the old value
    // readable.
    if (failWrites) return Status::ioError("disk full");
    values_.insert_or_assign(std::string(key), std::string(value));
    return Status::ok();
  }
  // Removing a key that isn't there succeeds.
  Status remove(std::string_view key) override {
    if (failWrites) return Status::ioError("disk full");
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    return Status::ok();
  }
  // Answers an empty list whatever is stored, so this storage can't serve a test that lists keys.
  std::vector<std::string> keys(std::string_view) const override { return {}; }
  bool failWrites = false;

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

// Gives each test a fresh dispatcher with the core methods over an empty storage. Requests go in
// as text and answers are parsed back, so the tests see what a peer would.
class ProtocolTest : public ::testing::Test {
 protected:
  ProtocolTest() { addCoreMethods(dispatcher_, &storage_); }
  Json call(std::string_view text) { return Json::parse(dispatcher_.handle(text)); }

  // The methods are given this member's address, so it is declared before the dispatcher and
  // outlives it.
  MemoryStorage storage_;
  Dispatcher dispatcher_;
};

TEST_F(ProtocolTest, HelloNamesTheProductAndVersion) {
  // The raw string stops just inside the version's opening quote; kVersion follows, and the last
  // piece closes the quote and both objects.
  EXPECT_EQ(
      call(R"({"id":1,"m":"app.hello"})"),
      Json::parse(R"({"id":1,"r":{"name":"Velisk","version":")" + std::string(kVersion) + "\"}}"));
  EXPECT_EQ(call(R"({"id":"a7","m":"app.hello","p":{}})")["id"], "a7");  // string ids echo
}

TEST_F(ProtocolTest, PreferencesAreSetReadAndRemoved) {
  // A key never set reads as null, not as an error, which is the same answer as after its removal
  // at the end.
  EXPECT_EQ(call(R"({"id":1,"m":"kv.get","p":{"key":"tavlo.view"}})")["r"],
            Json::parse(R"({"value":null})"));
  EXPECT_EQ(call(R"({"id":2,"m":"kv.set","p":{"key":"tavlo.view","value":"board"}})")["r"],
            Json::object());
  EXPECT_EQ(call(R"({"id":3,"m":"kv.get","p":{"key":"tavlo.view"}})")["r"]["value"], "board");
  // An explicit null removes the value. Leaving "value" out is an error instead, as the error
  // table below shows.
  EXPECT_EQ(call(R"({"id":4,"m":"kv.set","p":{"key":"tavlo.view","value":null}})")["r"],
            Json::object());
  EXPECT_TRUE(call(R"({"id":5,"m":"kv.get","p":{"key":"tavlo.view"}})")["r"]["value"].is_null());
}

TEST_F(ProtocolTest, ErrorsAnswerWithACodeAndText) {
  // Writes fail for the whole table, but only the last case gets as far as writing; the others are
  // refused earlier.
  storage_.failWrites = true;
  struct Case {
    std::string request;
    Json id;
    std::string code;
    std::string text;
  };
  // The id is null as long as the request has no usable one: an object as id counts as none, being
  // neither number nor string. From the request without a method on, the id is known and must come
  // back, so a caller can match the error to its request.
  const Case kCases[] = {
      {"not json", nullptr, "InvalidArgument", "request is not JSON"},
      {"[1]", nullptr, "InvalidArgument", "request is not an object"},
      {R"({"m":"app.hello"})", nullptr, "InvalidArgument", "request has no id"},
      {R"({"id":{},"m":"app.hello"})", nullptr, "InvalidArgument", "request has no id"},
      {R"({"id":1})", 1, "InvalidArgument", "request has no method"},
      {R"({"id":"x","m":"app.hello","p":[]})", "x", "InvalidArgument", "params are not an object"},
      {R"({"id":2,"m":"no.such"})", 2, "NotFound", "unknown method: no.such"},
      {R"({"id":3,"m":"kv.get","p":{"key":5}})", 3, "InvalidArgument", "missing string param: key"},
      {R"({"id":4,"m":"kv.set","p":{"key":"k"}})", 4, "InvalidArgument",
       "missing string param: value"},
      {R"({"id":5,"m":"kv.set","p":{"key":"k","value":"v"}})", 5, "IOError", "disk full"},
  };
  for (const Case& c : kCases) {
    Json answer = call(c.request);
    // The whole answer is compared, so a stray "r" beside the error would fail too.
    EXPECT_EQ(answer, (Json{{"id", c.id}, {"e", {{"code", c.code}, {"text", c.text}}}}))
        << c.request;
  }
}

// Added methods are looked up before the refused prefixes, so "box.kept" runs although it begins
// with "box.". The prefix includes its dot: "boxes.list" differs at the fourth character and is
// simply unknown.
TEST(ProtocolDispatcher, RefusedFamiliesAnswerWhyButAddedMethodsStillRun) {
  Dispatcher dispatcher;
  dispatcher.add("box.kept", [](const Json&) -> Result<Json> { return Json("ran"); });
  dispatcher.refusePrefix("box.", Status::corruption("the box file is damaged"));
  auto answer = [&](const char* m) {
    return Json::parse(dispatcher.handle(Json{{"id", 1}, {"m", m}}.dump()));
  };
  EXPECT_EQ(answer("box.full")["e"]["text"], "the box file is damaged");
  EXPECT_EQ(answer("box.kept")["r"], "ran");
  EXPECT_EQ(answer("boxes.list")["e"]["code"], "NotFound");
}

// The limit is 256 levels. 300 lies just beyond it and 200000 far beyond, while 200 brackets
// inside the two enclosing objects make 202 and pass.
TEST(ProtocolDispatcher, DeeplyNestedRequestsAreRefusedWhileRead) {
  Dispatcher dispatcher;
  dispatcher.add("echo", [](const Json& params) -> Result<Json> { return params; });
  // Builds a request whose "x" holds the given number of arrays, one inside the other: a depth of
  // 2 gives [[]].
  auto nested = [](int depth) {
    return R"({"id":7,"m":"echo","p":{"x":)" + std::string(depth, '[') + std::string(depth, ']') +
           "}}";
  };
  // Far too deep to copy or print recursively: refused, with the request's id.
  for (int depth : {300, 200000}) {
    Json answer = Json::parse(dispatcher.handle(nested(depth)));
    // Only what lies too deep is discarded, so the id at the top level is still read and sent
    // back.
    EXPECT_EQ(answer["id"], 7);
    EXPECT_EQ(answer["e"]["text"], "request is nested too deeply") << depth;
  }
  // An ordinary depth is answered.
  EXPECT_TRUE(Json::parse(dispatcher.handle(nested(200))).contains("r"));
}

// The byte 0xff can't occur in valid UTF-8. Writing replaces it with U+FFFD, whose three bytes are
// ef bf bd, where a strict writer would throw and leave the request without an answer.
TEST(ProtocolMessages, EventsAndInvalidUtf8AreWrittenAsJson) {
  EXPECT_EQ(eventText("save.status", Json{{"state", "saved"}}),
            R"({"ev":"save.status","p":{"state":"saved"}})");
  // A stray byte never makes an answer unwritable.
  EXPECT_EQ(Json::parse(answerText(1, Json("a\xff")))["r"], "a\xef\xbf\xbd");
}

}  // namespace
}  // namespace velisk::host
