// The desktop window: one GTK window labelled "main" holding the system web
// view, which loads the embedded interface from the host's own secure scheme
// and talks to the core through a script message bridge.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace velisk::host {

// Whether this executable was built with the window (GTK and WebKitGTK).
bool windowBuilt();

// Whether a display is there to open a window on (DISPLAY or WAYLAND_DISPLAY).
bool displayAvailable();

// Runs `velisk window [--data-dir DIR] [--smoke]` until the window closes and
// returns the exit code. `--smoke` closes the window once the page has
// answered through the bridge, printing "bridge: <answer>" (for tests).
int runWindow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace velisk::host
