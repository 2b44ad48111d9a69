// Resolution of the application data folder from the command-line option and
// the environment, and the paths inside it.
#include "store/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace velisk::store {
namespace {

// Runs resolveDataFolder over a table of options and map-backed environments, so the order of the
// sources is checked without touching the process's own variables. Rows remove or blank the
// sources ahead of the one expected to win. The other tests cover the fixed paths inside the
// folder and the lookup that does read the real environment.
TEST(DataFolder, OptionThenOverrideThenXdgThenHome) {
  using Env = std::map<std::string, std::string, std::less<>>;
  struct Case {
    const char* name;
    std::optional<std::string> option;
    Env env;
    std::string folder;  // "" when no folder can be found
  };
  const Env everything = {
      {"VELISK_DATA_DIR", "/env/velisk"}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/ana"}};
  const Case cases[] = {
      {"option first", "/chosen/folder/", everything, "/chosen/folder"},
      {"relative option as given", "box-data", everything, "box-data"},
      {"empty option ignored", "", everything, "/env/velisk"},
      {"override before XDG", std::nullopt, everything, "/env/velisk"},
      {"XDG data home",
       std::nullopt,
       {{"XDG_DATA_HOME", "/xdg/"}, {"HOME", "/home/ana"}},
       "/xdg/velisk"},
      {"empty override ignored",
       std::nullopt,
       {{"VELISK_DATA_DIR", ""}, {"XDG_DATA_HOME", "/xdg"}},
       "/xdg/velisk"},
      {"relative XDG ignored",
       std::nullopt,
       {{"XDG_DATA_HOME", "xdg"}, {"HOME", "/home/ana"}},
       "/home/ana/.local/share/velisk"},
      {"home alone", std::nullopt, {{"HOME", "/home/ana/"}}, "/home/ana/.local/share/velisk"},
      {"nothing", std::nullopt, {{"HOME", ""}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvironmentLookup lookup = [&](std::string_view name) -> std::optional<std::string> {
      // std::less<> in Env lets find take the string_view without building a string.
      auto found = c.env.find(name);
      if (found == c.env.end()) return std::nullopt;
      return found->second;
    };
    std::optional<std::string_view> option;
    if (c.option) option = *c.option;
    Result<std::string> folder = resolveDataFolder(option, lookup);
    // In the last row HOME is set but blank, which counts as unset, so no source is left.
    if (c.folder.empty()) {
      EXPECT_EQ(folder.status().code(), StatusCode::kNotFound);
    } else {
      ASSERT_TRUE(folder.isOk()) << folder.status().toString();
      EXPECT_EQ(*folder, c.folder);
    }
  }
}

TEST(DataFolder, FilesInsideTheFolder) {
  EXPECT_EQ(defaultBoxPath("/home/ana/.local/share/velisk"),
            "/home/ana/.local/share/velisk/tavlo/project.tavlo");
  // The trailing slash must not be doubled in the joined path.
  EXPECT_EQ(localStoragePath("/d/"), "/d/local-storage.vlks");
}

// setenv affects the whole process, so the test uses a variable of its own and removes it again.
// The lookup is made once; its second answer shows that it reads the environment at each call and
// keeps no copy.
TEST(DataFolder, ProcessEnvironmentReadsTheRealEnvironment) {
  ASSERT_EQ(::setenv("VELISK_STORE_TEST_VARIABLE", "/from/env", 1), 0);
  EnvironmentLookup environment = processEnvironment();
  EXPECT_EQ(environment("VELISK_STORE_TEST_VARIABLE"), "/from/env");
  ::unsetenv("VELISK_STORE_TEST_VARIABLE");
  EXPECT_EQ(environment("VELISK_STORE_TEST_VARIABLE"), std::nullopt);
}

}  // namespace
}  // namespace velisk::store
