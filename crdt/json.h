// A JSON string literal of any UTF-8 text, shared by the canonical dumps.
#pragma once

#include <string>

namespace velisk::crdt {

// `s` quoted and escaped as a JSON string.
std::string jsonQuote(const std::string& s);

}  // namespace velisk::crdt
