// Bounded ZIP archives read from memory. libzip inflates; the central directory
// is also walked here, before libzip opens the archive, to refuse too many
// entries and entries whose stored data overlap (the classic way to make a
// small archive inflate without bound). Inflated bytes are counted as they
// come, since the sizes an archive declares may lie.
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "import/safe_input.h"

namespace velisk::import {
namespace {

// Opens a ZIP archive held in memory and hands out its entries as strings, within limits on their
// number, their size and the total inflated. ZipArchive::open first has checkEntries walk the
// directory in the raw bytes, then lets libzip open them and builds an index from normalized names
// to entry numbers. ZipArchive::read inflates one entry in chunks and adds to a total shared by
// all reads of that archive. Numbers are decoded without a bounds check, so a range must be proved
// before it is read. The caller's bytes are not copied and must outlive the archive.
std::uint64_t le(std::string_view s, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Subtracts instead of adding at + n, which could wrap around for a huge offset taken from the
// archive.
bool has(std::string_view s, std::size_t at, std::size_t n) {
  return at <= s.size() && n <= s.size() - at;
}

Status damaged(std::string_view what) {
  return Status::corruption(std::string(kZipDamagedMessage) + ": " + std::string(what));
}

// Half open: end is the first byte after the data, so one entry may begin exactly where another
// ends.
struct Span {
  std::uint64_t begin, end;
};

struct Directory {
  std::uint64_t entries = 0, offset = 0;
};

// The end of central directory record (zip64 when it says so).
Result<Directory> findDirectory(std::string_view z) {
  // The end record takes 22 bytes without its comment, so nothing shorter can be an archive.
  if (z.size() < 22) return Status::invalidArgument(std::string(kNotZipMessage));
  // 65557 is the 22 bytes of the record plus the longest comment, 65535, so the record cannot
  // start any earlier.
  std::size_t lowest = z.size() > 65557 ? z.size() - 65557 : 0;
  // The test decrements before the body runs, so the first position tried is size - 22 and the
  // last is lowest. Going backwards finds the record nearest the end.
  for (std::size_t at = z.size() - 22 + 1; at-- > lowest;) {
    if (le(z, at, 4) != 0x06054b50) continue;
    Directory d{le(z, at + 10, 2), le(z, at + 16, 4)};
    // A field with all bits set means the real value is in the zip64 record. Its locator takes the
    // 20 bytes just before this record; without one the values are used as they are.
    if ((d.entries == 0xFFFF || d.offset == 0xFFFFFFFF) && at >= 20 &&
        le(z, at - 20, 4) == 0x07064b50) {
      std::uint64_t z64 = le(z, at - 20 + 8, 8);
      if (!has(z, z64, 56) || le(z, z64, 4) != 0x06064b50) return damaged("zip64 directory");
      d = {le(z, z64 + 32, 8), le(z, z64 + 48, 8)};
    }
    return d;
  }
  return Status::invalidArgument(std::string(kNotZipMessage));
}

// Every entry's stored span, from its local header to the end of its data.
Status checkEntries(std::string_view z, const ZipLimits& limits) {
  auto dir = findDirectory(z);
  if (!dir) return dir.status();
  // Comes before the reserve below, so a huge declared count cannot cause a huge allocation.
  if (dir->entries > limits.maxEntries) {
    return Status::invalidArgument(std::string(kTooLargeMessage) + ": more than " +
                                   std::to_string(limits.maxEntries) + " archive entries");
  }
  std::vector<Span> spans;
  spans.reserve(static_cast<std::size_t>(dir->entries));
  std::uint64_t at = dir->offset;
  for (std::uint64_t i = 0; i < dir->entries; ++i) {
    if (!has(z, at, 46) || le(z, at, 4) != 0x02014b50) return damaged("central directory");
    std::uint64_t comp = le(z, at + 20, 4), raw = le(z, at + 24, 4);
    std::uint64_t nameLen = le(z, at + 28, 2), extraLen = le(z, at + 30, 2);
    std::uint64_t commentLen = le(z, at + 32, 2), local = le(z, at + 42, 4);
    if (!has(z, at + 46, nameLen + extraLen + commentLen)) return damaged("central directory");
    // The zip64 extra field holds, in order, the sizes and offset that are full.
    for (std::uint64_t e = at + 46 + nameLen; e + 4 <= at + 46 + nameLen + extraLen;) {
      std::uint64_t id = le(z, e, 2), len = le(z, e + 2, 2);
      // A length that runs past the extra area is cut to it, which keeps the reads below inside
      // checked bytes.
      std::uint64_t p = e + 4, end = std::min(e + 4 + len, at + 46 + nameLen + extraLen);
      if (id == 1) {
        // The inflated size is not needed, but its eight bytes come first and must be skipped to
        // reach the stored size.
        if (raw == 0xFFFFFFFF && p + 8 <= end) p += 8;
        if (comp == 0xFFFFFFFF && p + 8 <= end) comp = le(z, p, 8), p += 8;
        if (local == 0xFFFFFFFF && p + 8 <= end) local = le(z, p, 8);
      }
      // Moves on by at least four bytes even when the length is zero, so the loop ends.
      e += 4 + len;
    }
    if (!has(z, local, 30) || le(z, local, 4) != 0x04034b50) return damaged("local header");
    // Uses the name and extra lengths of the local header, which can differ from those in the
    // directory and decide where the data starts.
    std::uint64_t data = local + 30 + le(z, local + 26, 2) + le(z, local + 28, 2);
    if (!has(z, data, comp)) return damaged("entry data");
    spans.push_back({local, data + comp});
    at += 46 + nameLen + extraLen + commentLen;
  }
  std::sort(spans.begin(), spans.end(), [](Span a, Span b) { return a.begin < b.begin; });
  for (std::size_t i = 1; i < spans.size(); ++i) {
    // Comparing neighbours is enough once the spans are sorted by start: if any two overlap, some
    // adjacent pair does. Two entries that share one local header are caught here too.
    if (spans[i].begin < spans[i - 1].end) return damaged("overlapping entries");
  }
  return Status::ok();
}

}  // namespace

struct ZipArchive::State {
  zip_t* zip = nullptr;
  ZipLimits limits;
  std::vector<std::string> names;
  std::unordered_map<std::string, zip_uint64_t> index;
  std::uint64_t inflated = 0;

  ~State() {
    // Closes the archive without writing, and frees the source it took over.
    if (zip) zip_discard(zip);
  }
};

ZipArchive::ZipArchive(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because deleting the State needs its full definition.
ZipArchive::~ZipArchive() = default;
// A moved-from archive has no state and may only be assigned to or destroyed.
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;

// Looks at two letters only; open() does the real check.
bool looksLikeZip(std::string_view bytes) { return bytes.starts_with("PK"); }

std::string normalizeEntryName(std::string_view name) {
  std::vector<std::string_view> parts;
  std::string clean = sanitizeUtf8(name);
  std::replace(clean.begin(), clean.end(), '\\', '/');
  // The parts are views into clean, which must not change from here on.
  std::string_view rest = clean;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." with nothing left to remove is dropped, so a name cannot climb above the root:
      // "../a/./b\c" becomes "a/b/c".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (std::string_view part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

Result<ZipArchive> ZipArchive::open(std::string_view bytes, ZipLimits limits) {
  if (bytes.size() > kMaxInputBytes) {
    return Status::invalidArgument(std::string(kTooLargeMessage) + ": archive over 1 GiB");
  }
  VELISK_RETURN_IF_ERROR(checkEntries(bytes, limits));
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer, which stays the caller's.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) return Status::invalidArgument(std::string(kNotZipMessage));
  auto state = std::make_unique<State>();
  state->limits = limits;
  state->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  zip_error_fini(&error);
  if (!state->zip) {
    // libzip takes over the source only when the open succeeds, so after a failure it has to be
    // freed here.
    zip_source_free(source);
    return Status::invalidArgument(std::string(kNotZipMessage));
  }
  zip_int64_t count = zip_get_num_entries(state->zip, 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > limits.maxEntries) {
    return Status::invalidArgument(std::string(kTooLargeMessage) + ": too many archive entries");
  }
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    const char* raw = zip_get_name(state->zip, i, ZIP_FL_ENC_GUESS);
    if (!raw) continue;
    std::string_view rawName(raw);
    if (rawName.ends_with('/') || rawName.ends_with('\\')) continue;  // a directory
    std::string name = normalizeEntryName(rawName);
    // Different raw names can normalize to the same one, such as "a\b" and "a/b"; the first keeps
    // it. A name with nothing left is skipped.
    if (name.empty() || state->index.count(name)) continue;
    // The index copies the name before the next line moves it away.
    state->index.emplace(name, i);
    state->names.push_back(std::move(name));
  }
  return ZipArchive(std::move(state));
}

const std::vector<std::string>& ZipArchive::names() const { return state_->names; }

// Expects a name in its normalized form and matches it exactly, case included.
bool ZipArchive::contains(std::string_view name) const {
  return state_->index.count(std::string(name)) > 0;
}

std::uint64_t ZipArchive::inflatedBytes() const { return state_->inflated; }

Result<std::string> ZipArchive::read(std::string_view name) {
  auto it = state_->index.find(std::string(name));
  if (it == state_->index.end()) return Status::notFound("no archive entry: " + std::string(name));
  zip_file_t* file = zip_fopen_index(state_->zip, it->second, 0);
  if (!file) return damaged(name);
  const ZipLimits& limits = state_->limits;
  std::string out;
  constexpr std::size_t kChunk = 1 << 16;
  // The declared size is only a hint for the first allocation; what counts is
  // what comes out of the inflater.
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(state_->zip, it->second, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(stat.size, limits.maxEntryBytes) +
                                         kChunk));
  }
  // Past the reserved size (the declared one lied), bytes go to pieces joined
  // at the end, so that a bomb stopped at the cap never held more than the cap.
  std::vector<std::string> pieces;
  std::uint64_t total = 0;
  std::string buffer(kChunk, '\0');
  Status failure;
  for (;;) {
    zip_int64_t n = zip_fread(file, buffer.data(), kChunk);
    if (n < 0) {
      failure = damaged(name);
      break;
    }
    if (n == 0) break;
    auto got = static_cast<std::size_t>(n);
    total += got;
    // Counted for good: reading an entry twice adds its size twice, and a read that fails keeps
    // what it added.
    state_->inflated += got;
    // Tested before the chunk is stored, and left by break so that the file is still closed below.
    if (total > limits.maxEntryBytes) {
      failure = Status::invalidArgument(std::string(kTooLargeMessage) + ": archive entry over " +
                                        std::to_string(limits.maxEntryBytes >> 20) +
                                        " MiB: " + std::string(name));
      break;
    }
    if (state_->inflated > limits.maxTotalBytes) {
      failure =
          Status::invalidArgument(std::string(kTooLargeMessage) + ": archive over " +
                                  std::to_string(limits.maxTotalBytes >> 20) + " MiB inflated");
      break;
    }
    // Once a piece exists, later chunks must go to the pieces as well, or the bytes would be out
    // of order.
    if (pieces.empty() && out.size() + got <= out.capacity()) {
      out.append(buffer.data(), got);
      continue;
    }
    if (pieces.empty() || pieces.back().size() + got > pieces.back().capacity()) {
      // A new piece has room for 4 MiB, so a chunk of at most 64 KiB fits and no piece is ever
      // reallocated.
      pieces.emplace_back().reserve(std::size_t{4} << 20);
    }
    pieces.back().append(buffer.data(), got);
  }
  zip_fclose(file);
  if (!failure.isOk()) return failure;
  if (!pieces.empty()) {
    out.reserve(static_cast<std::size_t>(total));
    for (const std::string& piece : pieces) out += piece;
  }
  return out;
}

}  // namespace velisk::import
