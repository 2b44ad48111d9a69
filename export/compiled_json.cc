// placeholder
#include "export/compile.h"

namespace velisk::exporter {}  // namespace velisk::exporter
