// A small ZIP writer for tests: stored or deflated entries, sizes and offsets
// as chosen, so that damaged and hostile archives can be made at run time.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velisk::import::testing {

struct TestEntry {
  std::string name;
  std::string data;  // the inflated bytes (ignored when `deflated` is given)
  bool deflate = true;
  std::optional<std::string> deflated;   // raw deflate stream to store as is
  std::optional<std::uint32_t> rawSize;  // the declared inflated size (a lie when set)
  std::optional<std::uint32_t> crc;
  std::optional<std::uint32_t> localAt;  // central directory points here instead
};

inline void put(std::string& s, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline std::string rawDeflate(const std::string& data, int level = 6) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// `count` zero bytes deflated, made piece by piece (little memory).
inline std::string deflatedZeros(std::uint64_t count) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string zeros(1 << 20, '\0'), out, buf(1 << 16, '\0');
  for (std::uint64_t left = count;;) {
    std::uint64_t n = std::min<std::uint64_t>(left, zeros.size());
    left -= n;
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(n);
    int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf.data());
      z.avail_out = static_cast<uInt>(buf.size());
      deflate(&z, flush);
      out.append(buf.data(), buf.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (left == 0) break;
  }
  deflateEnd(&z);
  return out;
}

inline std::string makeZip(const std::vector<TestEntry>& entries) {
  std::string zip, central;
  for (const TestEntry& e : entries) {
    std::string body = e.deflated ? *e.deflated : e.deflate ? rawDeflate(e.data) : e.data;
    std::uint16_t method = (e.deflated || e.deflate) ? 8 : 0;
    std::uint32_t crc =
        e.crc ? *e.crc
              : static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                 static_cast<uInt>(e.data.size())));
    std::uint32_t raw = e.rawSize ? *e.rawSize : static_cast<std::uint32_t>(e.data.size());
    std::uint32_t at = static_cast<std::uint32_t>(zip.size());
    auto header = [&](std::string& s, bool isCentral) {
      put(s, isCentral ? 0x02014b50 : 0x04034b50, 4);
      if (isCentral) put(s, 20, 2);
      put(s, 20, 2);
      put(s, 0x0800, 2);  // UTF-8 names
      put(s, method, 2);
      put(s, 0, 4);  // time, date
      put(s, crc, 4);
      put(s, body.size(), 4);
      put(s, raw, 4);
      put(s, e.name.size(), 2);
      put(s, 0, 2);
      if (isCentral) {
        put(s, 0, 2);
        put(s, 0, 2);
        put(s, 0, 2);
        put(s, 0, 4);
        put(s, e.localAt ? *e.localAt : at, 4);
      }
      s += e.name;
    };
    if (!e.localAt) {
      header(zip, false);
      zip += body;
    }
    header(central, true);
  }
  std::uint32_t cdAt = static_cast<std::uint32_t>(zip.size());
  zip += central;
  put(zip, 0x06054b50, 4);
  put(zip, 0, 4);
  put(zip, entries.size(), 2);
  put(zip, entries.size(), 2);
  put(zip, central.size(), 4);
  put(zip, cdAt, 4);
  put(zip, 0, 2);
  return zip;
}

}  // namespace velisk::import::testing
