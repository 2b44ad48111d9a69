// Reads the environment variables that size the random runs of the property tests.
#include "run_config.h"

#include <cstdlib>
#include <string>

namespace velisk::crdt {
namespace {

// The positive integer in environment variable `name`; 0 when unset or malformed.
std::uint64_t envNumber(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  unsigned long long value = std::strtoull(text, &end, 10);
  return *end == '\0' ? value : 0;
}

}  // namespace

std::vector<std::uint64_t> propertySeeds(std::uint64_t first, std::size_t runs,
                                         std::initializer_list<std::uint64_t> known) {
  if (const char* only = std::getenv("VELISK_PROPERTY_SEED"); only != nullptr && *only != '\0') {
    return {std::strtoull(only, nullptr, 10)};
  }
  std::uint64_t scale = envNumber("VELISK_PROPERTY_SCALE");
  std::size_t count = runs * (scale == 0 ? 1 : scale);
  std::vector<std::uint64_t> seeds;
  seeds.reserve(count);
  for (std::size_t i = 0; i < count; ++i) seeds.push_back(first + i);
  seeds.insert(seeds.end(), known.begin(), known.end());
  return seeds;
}

std::size_t propertySteps(std::size_t steps) {
  std::uint64_t scale = envNumber("VELISK_PROPERTY_STEPS_SCALE");
  return steps * (scale == 0 ? 1 : scale);
}

}  // namespace velisk::crdt
