// Writes the application icon as ICO and ICNS files for packaging.
// usage: write_icon_files DIR  (writes DIR/velisk.ico and DIR/velisk.icns)
#include <cstdio>
#include <string>

#include "icon_files.h"

namespace {

bool writeFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool written =
      file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file != nullptr && std::fclose(file) != 0) written = false;
  if (!written) std::fprintf(stderr, "write_icon_files: cannot write %s\n", path.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_icon_files DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  auto icons = velisk::host::windowIcons();
  bool ok = writeFile(dir + "/velisk.ico", velisk::host::icoFile(icons)) &&
            writeFile(dir + "/velisk.icns", velisk::host::icnsFile(icons));
  return ok ? 0 : 1;
}
