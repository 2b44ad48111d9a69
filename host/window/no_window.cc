// The window entry of an executable built without GTK: says so.
#include <cstdlib>
#include <ostream>

#include "host/desktop_window.h"

namespace velisk::host {

bool windowBuilt() { return false; }

bool displayAvailable() {
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

int runWindow(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
  err << "velisk window: this build has no window (GTK and WebKitGTK were not found)\n";
  return 1;
}

}  // namespace velisk::host
