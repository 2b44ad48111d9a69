// The protected file ("md.enc"): a text sealed with a password, and the check
// that tells the writer when a password is too weak to trust.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace velisk::exporter {

inline constexpr std::size_t kProtectSaltBytes = 16;
inline constexpr std::size_t kProtectNonceBytes = 12;
inline constexpr std::size_t kProtectTagBytes = 16;
// The bytes a protected file adds to its plaintext: salt, nonce and tag.
inline constexpr std::size_t kProtectOverheadBytes =
    kProtectSaltBytes + kProtectNonceBytes + kProtectTagBytes;
inline constexpr int kProtectIterations = 100000;

// salt(16) || nonce(12) || AES-256-GCM ciphertext || tag(16), the key derived
// from `password` (UTF-8) by PBKDF2-HMAC-SHA-256 over the salt, 100,000
// iterations, no additional data. Salt and nonce come from the system's
// cryptographic random source. Errors: kInvalidArgument for an empty
// password; kIOError when the random source or the cipher fails.
Result<std::string> protectMarkdown(std::string_view plaintext, std::string_view password);

// The same with the salt and nonce given (16 and 12 bytes), for tests and
// for a second reader to check against. Errors as above, plus
// kInvalidArgument for a salt or nonce of the wrong size.
Result<std::string> protectMarkdownWith(std::string_view plaintext, std::string_view password,
                                        std::string_view salt, std::string_view nonce);

// Why a password is weak, or kStrong.
enum class PasswordWeakness { kStrong, kShort, kCommon };

// kShort under 12 characters (code points); kCommon when it is, ignoring
// case, one of a small list of passwords people use most; else kStrong.
PasswordWeakness passwordWeakness(std::string_view password);

// "strong", "short" or "common".
std::string_view passwordWeaknessName(PasswordWeakness weakness);

}  // namespace velisk::exporter
