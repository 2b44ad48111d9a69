// Test helpers for the shared fixtures: where they are, what pandoc and the
// `Text` runs of a screenplay counted (anchors.tsv), and a fixture's bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace velisk::import::testing {

inline std::string sharedFixtures() {
  const char* shared = std::getenv("VELISK_SHARED");
  std::string dir = shared ? std::string(shared) + "/fixtures" : "";
  return !dir.empty() && std::filesystem::exists(dir) ? dir : "";
}

#define VELISK_REQUIRE_SHARED_FIXTURES()                                      \
  if (::velisk::import::testing::sharedFixtures().empty()) {                  \
    GTEST_SKIP() << "the shared fixtures are absent (VELISK_SHARED not set)"; \
  }

// A column of anchors.tsv for one fixture (-1 when empty or absent).
inline std::int64_t anchor(const std::string& path, const std::string& column) {
  std::ifstream in(sharedFixtures() + "/anchors.tsv");
  std::string line, cell;
  std::getline(in, line);
  std::vector<std::string> header;
  for (std::istringstream row(line); std::getline(row, cell, '\t');) header.push_back(cell);
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::vector<std::string> cells;
    while (std::getline(row, cell, '\t')) cells.push_back(cell);
    if (cells.empty() || cells[0] != path) continue;
    for (std::size_t i = 0; i < header.size() && i < cells.size(); ++i) {
      if (header[i] == column && !cells[i].empty()) return std::stoll(cells[i]);
    }
  }
  return -1;
}

inline std::string fixtureBytes(const std::string& path) {
  std::ifstream in(sharedFixtures() + "/" + path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// `got` within 1% of `want`.
inline void expectWithinOnePercent(std::int64_t got, std::int64_t want, const std::string& what) {
  double delta = std::abs(static_cast<double>(got - want));
  EXPECT_LE(delta, 0.01 * static_cast<double>(want)) << what << ": " << got << " against " << want;
}

}  // namespace velisk::import::testing
