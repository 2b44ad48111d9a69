// The safe reading of outside input, shared by every reader: the size cap of
// one input, bounded ZIP archives read from memory, text decoding, the folder
// walk, and the normalisation of file names. Every cap ends in a Status whose
// message starts with a stable phrase (below), never in a crash.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace velisk::import {

// One input (a file, a paste, a folder's files together) is at most 1 GiB.
inline constexpr std::uint64_t kMaxInputBytes = std::uint64_t{1} << 30;

// The stable beginnings of the cap and damage messages (describeImportFailure
// maps them to failure keys).
inline constexpr std::string_view kTooLargeMessage = "too large to import";
inline constexpr std::string_view kNotZipMessage = "not a readable zip archive";
inline constexpr std::string_view kZipDamagedMessage = "damaged zip archive";
inline constexpr std::string_view kFolderTooDeepMessage = "folder too deep";
inline constexpr std::string_view kTooManyFilesMessage = "too many files";

// Reads a whole file, refusing one larger than `cap` before reading it (and
// one that grows past the cap while it is read), and anything but a regular
// file. A symbolic link is followed for a file named directly by the writer;
// `followLinks` false refuses one (the files a folder walk found).
Result<std::string> readFileCapped(const std::string& path, std::uint64_t cap = kMaxInputBytes,
                                   bool followLinks = true);

// ---- ZIP archives (libzip), read from memory.

struct ZipLimits {
  std::uint64_t maxEntryBytes = std::uint64_t{256} << 20;  // inflated, one entry
  std::uint64_t maxTotalBytes = std::uint64_t{1} << 30;    // inflated, the whole archive
  std::size_t maxEntries = 100000;
};

// An archive held in memory. Entry names are lookup keys only: "\" reads as
// "/", empty and "." segments are dropped, ".." removes the segment before it
// but never climbs above the archive's root; directory entries are left out and
// a name met twice keeps its first entry. Bytes are counted as they are
// inflated (declared sizes are not trusted); entries whose stored data overlap
// are refused when the archive opens.
class ZipArchive {
 public:
  ~ZipArchive();
  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;

  // `bytes` must outlive the archive (it is not copied).
  static Result<ZipArchive> open(std::string_view bytes, ZipLimits limits = {});

  // The file entries' names in archive order.
  const std::vector<std::string>& names() const;
  bool contains(std::string_view name) const;
  // The inflated bytes of one entry; counts against the archive's total.
  Result<std::string> read(std::string_view name);
  // Inflated so far, over every read.
  std::uint64_t inflatedBytes() const;

 private:
  struct State;
  explicit ZipArchive(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// True when the bytes begin with a ZIP signature ("PK").
bool looksLikeZip(std::string_view bytes);

// The lookup key of an archive entry name (see ZipArchive); "" for a name that
// is only separators, "." or "..".
std::string normalizeEntryName(std::string_view name);

// ---- Text decoding.

// The text of a file as UTF-8: a UTF-8 byte-order mark is removed, a UTF-16
// one (LE or BE) decodes the rest as UTF-16 (an unpaired surrogate becomes
// U+FFFD); otherwise the bytes are read as UTF-8 and every invalid sequence
// becomes U+FFFD. No other encoding is guessed.
std::string decodeText(std::string_view bytes);

// The bytes as UTF-8 with every invalid sequence replaced by U+FFFD (maximal
// subparts, as the Unicode standard recommends).
std::string sanitizeUtf8(std::string_view bytes);

// Appends code point `cp` as UTF-8; a surrogate or a value above U+10FFFF
// becomes U+FFFD. Every reader that decodes references or escapes uses it.
void appendUtf8(std::string& out, std::uint32_t cp);

// ---- File names.

// The name in Unicode normalisation form C (for titles and the duplicate
// check; body text is never normalised). Invalid UTF-8 is sanitised first.
std::string nfcName(std::string_view name);

// ---- Folder walk.

struct WalkLimits {
  int maxDepth = 32;
  std::size_t maxFiles = 20000;
  std::uint64_t maxTotalBytes = kMaxInputBytes;  // the sizes of the files kept
  // A sub-folder that cannot be opened or listed is left out instead of
  // failing the walk (the walked folder itself still must open).
  bool skipUnreadableFolders = false;
};

struct WalkedFile {
  std::string path;      // relative to the walked folder, "/"-separated, NFC
  std::string fullPath;  // to open it
  std::uint64_t size = 0;
};

// Every regular file under `root`, at any depth, sorted by `path` in
// code-unit order. Symbolic links are never followed (neither to files nor to
// folders); a folder met twice (a loop through a bind mount) is walked once.
// `keep` chooses the files that count against the caps and are returned (all
// when empty). Fails past the depth, file-count or total-size cap.
Result<std::vector<WalkedFile>> walkFolder(const std::string& root, WalkLimits limits = {},
                                           bool (*keep)(std::string_view path) = nullptr);

}  // namespace velisk::import
