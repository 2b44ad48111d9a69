// The cyrb53 string hash over UTF-16 code units, by which caches recognise an
// unchanged text (and the persisted word counts store it).
#pragma once

#include <cstdint>
#include <string_view>

namespace velisk::model {

// The public cyrb53 hash (53 bits) of `text`'s UTF-16 code units.
std::uint64_t cyrb53(std::u16string_view text, std::uint32_t seed = 0);

}  // namespace velisk::model
