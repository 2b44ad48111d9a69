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

}  // namespace velisk::crdt
