// Fractional indexes: strings that order tree siblings, with a new one always
// available between any two.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velisk::crdt {

// A key strictly between `low` and `high` in byte order; an empty `low` means
// "before everything" and an empty `high` "after everything". Keys use the
// printable characters '!' to '~' and never end in '!', so there is always
// room below. When low >= high (equal keys of concurrent inserts), returns a
// key after `low`.
std::string fractionalBetween(std::string_view low, std::string_view high);

// fractionalBetween() made unique by a fixed-length suffix naming the op that
// asks for it, so two concurrent inserts at one place never get equal keys
// (with equal keys no key could ever be made between them).
std::string uniqueBetween(std::string_view low, std::string_view high, std::uint64_t peer,
                          std::int32_t counter);

}  // namespace velisk::crdt
