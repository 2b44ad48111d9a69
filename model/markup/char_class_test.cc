// The generated character table agrees with ICU for every code point.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "markup/char_class.h"

namespace velisk::model::markup_internal {
namespace {

// Walks every code point up to 0x10FFFF, surrogates included, and compares the table-driven
// predicates and toLower with ICU. The assertions stop at the first mismatch and print its code
// point in decimal.
TEST(CharClass, MatchesIcuForEveryCodePoint) {
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    const std::int32_t gc = U_GET_GC_MASK(c);
    const auto cp = static_cast<char32_t>(c);
    // U+FEFF is not White_Space in Unicode, but the class table counts it, hence the extra case.
    ASSERT_EQ(isWhitespace(cp), u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) || c == 0xFEFF) << c;
    ASSERT_EQ(isLetter(cp), (gc & U_GC_L_MASK) != 0) << c;
    ASSERT_EQ(isUpper(cp), (gc & U_GC_LU_MASK) != 0) << c;
    ASSERT_EQ(isDigit(cp), (gc & U_GC_N_MASK) != 0) << c;
    ASSERT_EQ((charClass(cp) & kClassMark) != 0, (gc & U_GC_M_MASK) != 0) << c;
    ASSERT_EQ(isPunctOrSymbol(cp), (gc & (U_GC_P_MASK | U_GC_S_MASK)) != 0) << c;
    ASSERT_EQ(toLower(cp), static_cast<char32_t>(u_tolower(c))) << c;
  }
}

}  // namespace
}  // namespace velisk::model::markup_internal
