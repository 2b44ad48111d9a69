// Build-time generator of the character class table the markup code reads, so
// that the markup code itself needs no Unicode library (it also runs in the page).
// Usage: gen_char_classes <output.cc>
#include <unicode/uchar.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Must match the bits of char_class.h.
constexpr unsigned kWhitespace = 1;
constexpr unsigned kLetter = 2;
constexpr unsigned kDigit = 4;
constexpr unsigned kMark = 8;
constexpr unsigned kPunctSymbol = 16;
constexpr unsigned kUpper = 32;
constexpr UChar32 kMaxCodePoint = 0x10FFFF;

unsigned classOf(UChar32 c) {
  unsigned bits = 0;
  if (u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) || c == 0xFEFF) bits |= kWhitespace;
  const std::int32_t mask = U_GET_GC_MASK(c);
  if (mask & U_GC_L_MASK) bits |= kLetter;
  if (mask & U_GC_LU_MASK) bits |= kUpper;
  if (mask & U_GC_N_MASK) bits |= kDigit;
  if (mask & U_GC_M_MASK) bits |= kMark;
  if (mask & (U_GC_P_MASK | U_GC_S_MASK)) bits |= kPunctSymbol;
  return bits;
}

struct LowerRun {
  UChar32 first;
  UChar32 last;
  std::int32_t delta;
  int stride;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_char_classes <output.cc>\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// Generated at build time by gen_char_classes from the Unicode data of the\n"
               "// build machine. Do not edit.\n"
               "#include \"markup/char_class.h\"\n\n"
               "namespace velisk::model::markup_internal {\n\n");

  std::fprintf(out, "const std::uint8_t kLatin1Classes[256] = {");
  for (UChar32 c = 0; c < 256; ++c) {
    std::fprintf(out, "%s%u,", c % 16 == 0 ? "\n    " : " ", classOf(c));
  }
  std::fprintf(out, "\n};\n\n");

  // Each entry starts a run of code points sharing the same bits, up to the next entry.
  std::vector<std::pair<UChar32, unsigned>> runs;
  for (UChar32 c = 0; c <= kMaxCodePoint; ++c) {
    const unsigned bits = classOf(c);
    if (runs.empty() || runs.back().second != bits) runs.emplace_back(c, bits);
  }
  // Packed as first code point << 8 | bits.
  std::fprintf(out, "const std::uint32_t kClassRuns[] = {");
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const unsigned packed = (static_cast<unsigned>(runs[i].first) << 8) | runs[i].second;
    std::fprintf(out, "%s0x%X,", i % 8 == 0 ? "\n    " : " ", packed);
  }
  std::fprintf(out, "\n};\nconst std::size_t kClassRunCount = %zu;\n\n", runs.size());

  // Simple lower-case mappings as runs of equal delta, every code point (stride 1)
  // or every other one (stride 2, the alternating upper/lower blocks).
  std::vector<LowerRun> lower;
  for (UChar32 c = 0; c <= kMaxCodePoint; ++c) {
    const UChar32 l = u_tolower(c);
    if (l == c) continue;
    const std::int32_t delta = l - c;
    if (!lower.empty()) {
      LowerRun& r = lower.back();
      if (r.delta == delta && r.first == r.last && (c == r.last + 1 || c == r.last + 2)) {
        r.stride = static_cast<int>(c - r.last);
        r.last = c;
        continue;
      }
      if (r.delta == delta && r.first != r.last && c == r.last + r.stride) {
        r.last = c;
        continue;
      }
    }
    lower.push_back({c, c, delta, 1});
  }
  std::fprintf(out, "const LowerRun kLowerRuns[] = {");
  for (std::size_t i = 0; i < lower.size(); ++i) {
    std::fprintf(out, "%s{0x%X, 0x%X, %d, %d},", i % 4 == 0 ? "\n    " : " ", lower[i].first,
                 lower[i].last, lower[i].delta, lower[i].stride);
  }
  std::fprintf(out, "\n};\nconst std::size_t kLowerRunCount = %zu;\n\n", lower.size());
  std::fprintf(out, "}  // namespace velisk::model::markup_internal\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
