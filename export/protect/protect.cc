// Sealing a text with a password: PBKDF2-HMAC-SHA-256 then AES-256-GCM,
// through OpenSSL's one-shot and EVP interfaces.
#include "export/protect.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <memory>

namespace velisk::exporter {
namespace {

// Seals a text under a password into one string, laid out as salt, nonce, ciphertext and tag, and
// grades passwords. protectMarkdown draws a random salt and nonce and passes them to
// protectMarkdownWith, which derives the key from password and salt and then encrypts; a caller
// that supplies both values itself gets a repeatable result. Grading stands apart from sealing,
// which refuses just an empty password, so a caller that wants to warn about a poor one has to ask
// passwordWeakness itself.
constexpr std::size_t kKeyBytes = 32;

// Passwords found at the top of every published list of leaked passwords,
// and a few a writer would reach for; compared lower-cased.
constexpr std::array<std::string_view, 64> kCommonPasswords = {
    "123456789012",     "1234567890123",    "12345678901234",
    "password1234",     "passwordpassword", "qwertyuiopas",
    "qwertyuiop123",    "1q2w3e4r5t6y",     "1qaz2wsx3edc",
    "iloveyou1234",     "abcdefghijkl",     "abc123abc123",
    "000000000000",     "111111111111",     "123123123123",
    "aaaaaaaaaaaa",     "motdepasse123",    "motdepasse1234",
    "passwort1234",     "contrasena123",    "123456123456",
    "987654321098",     "qwerty123456",     "azertyuiop12",
    "azerty123456",     "letmein12345",     "welcome12345",
    "changeme1234",     "administrator",    "trustno1trustno1",
    "princess1234",     "sunshine1234",     "football1234",
    "baseball1234",     "dragon123456",     "monkey123456",
    "superman1234",     "starwars1234",     "passw0rd1234",
    "p@ssw0rd1234",     "p@ssword1234",     "correcthorsebatterystaple",
    "thequickbrownfox", "manuscript123",    "mymanuscript",
    "mynovel12345",     "mysecretpassword", "secretpassword",
    "topsecret123",     "password123!",     "password2024",
    "password2025",     "password2026",     "password2027",
    "qwertyqwerty",     "asdfghjkl123",     "zxcvbnm12345",
    "iloveyouforever",  "whatever1234",     "1234567890ab",
    "abcd12345678",     "unmotdepasse",     "jetaime123456",
    "velisk123456",
};

// Folds A to Z and nothing else, whatever the locale, so the bytes of a UTF-8 letter such as "É"
// pass through unchanged.
std::string lowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return out;
}

// Counts the bytes that are not of the form 10xxxxxx, which in UTF-8 continue a character: "é" is
// C3 A9 and only C3 counts. The result is a character count only for valid UTF-8.
std::size_t codePoints(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

const unsigned char* bytesOf(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Lets a unique_ptr own the OpenSSL context, so that it is freed on each way out of the function.
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

Status cipherFailure() { return Status::ioError("the cipher failed"); }

}  // namespace

Result<std::string> protectMarkdownWith(std::string_view plaintext, std::string_view password,
                                        std::string_view salt, std::string_view nonce) {
  if (password.empty()) return Status::invalidArgument("empty password");
  // The output stores no lengths; a reader finds the parts by fixed offsets, so both sizes must be
  // exact.
  if (salt.size() != kProtectSaltBytes || nonce.size() != kProtectNonceBytes)
    return Status::invalidArgument("salt or nonce of the wrong size");
  // OpenSSL takes lengths as int. The limit keeps the cast of the text's size in range, and leaves
  // room for the overhead in the sealed size as well.
  if (plaintext.size() > static_cast<std::size_t>(INT32_MAX) - kProtectOverheadBytes)
    return Status::invalidArgument("text too long to protect");

  std::array<unsigned char, kKeyBytes> key{};
  // The salt makes the same password give a different key for each file. The iteration count is
  // not written to the output, so changing it would make files sealed earlier impossible to open
  // with the new value.
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), bytesOf(salt),
                        static_cast<int>(salt.size()), kProtectIterations, EVP_sha256(),
                        static_cast<int>(key.size()), key.data()) != 1)
    return cipherFailure();

  std::string out;
  out.resize(kProtectSaltBytes + kProtectNonceBytes + plaintext.size() + kProtectTagBytes);
  std::copy(salt.begin(), salt.end(), out.begin());
  std::copy(nonce.begin(), nonce.end(), out.begin() + kProtectSaltBytes);
  // Points into out's buffer, so out must not be resized from here on.
  auto* body =
      reinterpret_cast<unsigned char*>(out.data()) + kProtectSaltBytes + kProtectNonceBytes;

  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
  int written = 0, finished = 0;
  // The order is fixed: choose the cipher, set the nonce length, and only then give key and nonce,
  // as the length decides how many nonce bytes are read. The tag exists only after the final step.
  // GCM does not pad, so the ciphertext must be as long as the text, and the tag goes right behind
  // it.
  bool ok = context &&
            EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN,
                                static_cast<int>(kProtectNonceBytes), nullptr) == 1 &&
            EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), bytesOf(nonce)) == 1 &&
            EVP_EncryptUpdate(context.get(), body, &written, bytesOf(plaintext),
                              static_cast<int>(plaintext.size())) == 1 &&
            EVP_EncryptFinal_ex(context.get(), body + written, &finished) == 1 &&
            static_cast<std::size_t>(written + finished) == plaintext.size() &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG,
                                static_cast<int>(kProtectTagBytes), body + plaintext.size()) == 1;
  // Wiped before ok is looked at, so that a failed encryption clears the key too.
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok) return cipherFailure();
  return out;
}

Result<std::string> protectMarkdown(std::string_view plaintext, std::string_view password) {
  // Salt and nonce are cut from one draw. GCM must not use a nonce twice with the same key, so
  // both are new on each call. The views below point into this array, which lives until the call
  // returns.
  std::array<unsigned char, kProtectSaltBytes + kProtectNonceBytes> random{};
  if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1)
    return Status::ioError("no random bytes from the system");
  std::string_view all(reinterpret_cast<const char*>(random.data()), random.size());
  return protectMarkdownWith(plaintext, password, all.substr(0, kProtectSaltBytes),
                             all.substr(kProtectSaltBytes));
}

PasswordWeakness passwordWeakness(std::string_view password) {
  // Length is tested first and in characters, so "élévation1é" is short with 11 although it has 14
  // bytes.
  if (codePoints(password) < 12) return PasswordWeakness::kShort;
  const std::string lowered = lowerAscii(password);
  // Compares whole passwords, so an entry must be in lower case to match at all, and a listed
  // password with one more character is not found.
  for (std::string_view common : kCommonPasswords)
    if (lowered == common) return PasswordWeakness::kCommon;
  return PasswordWeakness::kStrong;
}

std::string_view passwordWeaknessName(PasswordWeakness weakness) {
  switch (weakness) {
    case PasswordWeakness::kShort:
      return "short";
    case PasswordWeakness::kCommon:
      return "common";
    case PasswordWeakness::kStrong:
      // Shares the return after the switch, which also answers for a value that no case names.
      break;
  }
  return "strong";
}

}  // namespace velisk::exporter
