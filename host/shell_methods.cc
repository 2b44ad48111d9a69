// The shell's start-up questions.
#include "host/shell_methods.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "shell/return_banner.h"

namespace velisk::host {
namespace {

// Answers "shell.return" with banner data worked out from the last stored opening time and the
// box's words, or with null when there is no banner. Each call also stores the current time for
// the next one.
constexpr char kLastOpenKey[] = "tavlo.lastopen";

std::optional<double> storedTime(const store::LocalStorage& preferences) {
  std::optional<std::string> stored = preferences.get(kLastOpenKey);
  if (!stored) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(stored->c_str(), &end);
  // The whole text must be a number: "", "12x" and "-1" all count as no stored time.
  if (end == stored->c_str() || *end != '\0' || value < 0) return std::nullopt;
  return value;
}

}  // namespace

void addShellMethods(Dispatcher& dispatcher, OpenBox* open, store::LocalStorage* preferences,
                     std::function<double()> nowMs) {
  dispatcher.add("shell.return", [open, preferences, nowMs](const Json&) -> Result<Json> {
    double now = nowMs();
    store::ActiveBox& box = open->box();
    // The old time must be read before set() overwrites it.
    auto banner =
        shell::returnBanner(storedTime(*preferences), now, box.words(), box.lp().dailyWords());
    (void)preferences->set(kLastOpenKey, std::to_string(static_cast<long long>(now)));
    if (!banner) return Json(nullptr);
    return Json{{"words", banner->words}, {"latestDay", banner->latestDay}};
  });
}

}  // namespace velisk::host
