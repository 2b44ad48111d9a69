// The reader registry and the built-in readers' registrations.
#include "import/reader.h"

namespace velisk::import {

// Written at configure time: calls every sub-folder reader's registration.
void registerSubfolderReaders(ReaderRegistry& registry);

// Assignment through operator[] replaces an earlier entry, so when two registrations name the same
// extension the later one wins.
void ReaderRegistry::addExtension(std::string ext, FileReader reader) {
  extensions_[std::move(ext)] = std::move(reader);
}

void ReaderRegistry::addArchiveKind(std::string kind, ArchiveReader reader) {
  archives_[std::move(kind)] = std::move(reader);
}

void ReaderRegistry::addKind(SourceKind kind, KindHandler handler) {
  kinds_[kind] = std::move(handler);
}

// The result points at the entry inside the map, not at a copy, so it must not outlive the
// registry; nullptr means that nothing is registered for the extension.
const FileReader* ReaderRegistry::byExtension(std::string_view ext) const {
  auto it = extensions_.find(ext);
  return it == extensions_.end() ? nullptr : &it->second;
}

const ArchiveReader* ReaderRegistry::byArchiveKind(std::string_view kind) const {
  auto it = archives_.find(kind);
  return it == archives_.end() ? nullptr : &it->second;
}

const KindHandler* ReaderRegistry::byKind(SourceKind kind) const {
  auto it = kinds_.find(kind);
  return it == kinds_.end() ? nullptr : &it->second;
}

const ReaderRegistry& builtInReaders() {
  // Filled once, on the first call, through the mutable local `r`; being const afterwards, no
  // later registration can replace a reader.
  static const ReaderRegistry registry = [] {
    ReaderRegistry r;
    registerSubfolderReaders(r);
    return r;
  }();
  return registry;
}

}  // namespace velisk::import
