// How many seeded random runs a property test makes, and which seeds: a small
// default that keeps the suite quick, raised for long local runs by environment
// variables (VELISK_PROPERTY_SCALE multiplies the runs, VELISK_PROPERTY_SEED
// replays one seed alone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace velisk::crdt {

// The seeds of one property: `first`, `first + 1`, ... (`runs` of them, times
// VELISK_PROPERTY_SCALE when set) then the `known` seeds (ones that once failed),
// or only VELISK_PROPERTY_SEED when set.
std::vector<std::uint64_t> propertySeeds(std::uint64_t first, std::size_t runs,
                                         std::initializer_list<std::uint64_t> known = {});

// `steps` times VELISK_PROPERTY_STEPS_SCALE when set: the length of one run.
std::size_t propertySteps(std::size_t steps);

}  // namespace velisk::crdt
