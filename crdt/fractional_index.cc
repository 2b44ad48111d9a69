// Fractional index generation (base 94 digits).
#include "fractional_index.h"

namespace velisk::crdt {
namespace {

constexpr int kBase = 94;
constexpr char kZero = '!';

int digit(std::string_view s, std::size_t i) {
  if (i >= s.size()) return 0;
  int d = static_cast<unsigned char>(s[i]) - kZero;
  return d < 0 ? 0 : d >= kBase ? kBase - 1 : d;
}

}  // namespace

std::string fractionalBetween(std::string_view low, std::string_view high) {
  bool bounded = !high.empty() && low < high;
  std::string out;
  for (std::size_t i = 0;; ++i) {
    int lo = digit(low, i);
    int hi = bounded ? (i < high.size() ? digit(high, i) : 0) : kBase;
    if (bounded && lo == hi) {
      out += static_cast<char>(kZero + lo);
      continue;
    }
    if (hi - lo > 1) {
      out += static_cast<char>(kZero + (lo + hi) / 2);
      return out;
    }
    // hi == lo + 1: keep lo's digit; the rest only has to exceed low's rest.
    out += static_cast<char>(kZero + lo);
    bounded = false;
  }
}

std::string uniqueBetween(std::string_view low, std::string_view high, std::uint64_t peer,
                          std::int32_t counter) {
  // The key between low and high never has a prefix of high as a proper
  // extension point, so any suffix keeps it between them. Suffix digits are
  // never zero ('!'), so the key never ends in one.
  std::string key = fractionalBetween(low, high);
  auto append = [&](std::uint64_t v, int digits) {
    for (int i = 0; i < digits; ++i) {
      key += static_cast<char>(kZero + 1 + static_cast<int>(v % (kBase - 1)));
      v /= (kBase - 1);
    }
  };
  append(static_cast<std::uint32_t>(counter), 5);
  append(peer, 10);
  return key;
}

}  // namespace velisk::crdt
