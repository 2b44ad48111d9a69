// libFuzzer target: any texts (UTF-16 units, lone surrogates included; a
// zero unit starts the next doc) through the recurring names and the
// sentence rule. Every name must be a capitalised word of two docs or more,
// counted in no more docs than there are, the list sorted as promised.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/recurring_names.h"

namespace {

namespace shell = velisk::shell;

std::vector<std::u16string> docsOf(const std::uint8_t* data, std::size_t size) {
  std::vector<std::u16string> docs(1);
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0) {
      docs.emplace_back();
    } else {
      docs.back().push_back(unit);
    }
  }
  return docs;
}

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::u16string> docs = docsOf(data, size);
  std::vector<std::u16string_view> texts(docs.begin(), docs.end());
  std::vector<shell::RecurringName> names = shell::recurringNames(texts);
  for (std::size_t i = 0; i < names.size(); ++i) {
    require(names[i].scenes >= 2);
    require(names[i].scenes <= static_cast<std::int64_t>(docs.size()));
    require(names[i].name.size() >= 3);
    if (i > 0) {
      const shell::RecurringName& before = names[i - 1];
      require(before.scenes > names[i].scenes ||
              (before.scenes == names[i].scenes && before.name < names[i].name));
    }
  }
  for (std::u16string_view text : texts) {
    for (std::size_t at = 0; at <= text.size() + 1; ++at) (void)shell::endsSentence(text, at);
  }
  return 0;
}
