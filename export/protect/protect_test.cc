// The protected file: its layout, a decryption by a second implementation,
// and the weak-password check.
#include "export/protect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace velisk::exporter {
namespace {

// Checks the sealed string by its layout, by decrypting it with a separate implementation, and
// checks the grading of passwords. Fixed salt and nonce let the layout test compare the leading
// bytes exactly, while the other sealing tests that succeed go through protectMarkdown and its
// random ones. The two constants must stay 16 and 12 bytes long, or protectMarkdownWith refuses
// them.
const std::string kSalt = "0123456789abcdef";
const std::string kNonce = "nonce-twelve";

// Decrypts `file` with Python's `cryptography` package, which shares no code
// with ours; std::nullopt when Python or the package is absent.
std::optional<std::string> decryptWithPython(const std::filesystem::path& file,
                                             const std::string& password) {
  // Trying the import first keeps a missing package, which skips the test, apart from a failed
  // decryption, which returns a text that cannot match and so fails it.
  if (std::system("python3 -c 'import cryptography' >/dev/null 2>&1") != 0) return std::nullopt;
  const std::filesystem::path out = file.string() + ".plain";
  const std::filesystem::path pass = file.string() + ".pass";
  // The password travels in a file, so it needs no shell quoting and its bytes arrive unchanged.
  // The temporary stream closes at the end of the statement, before Python reads the file.
  std::ofstream(pass, std::ios::binary) << password;
  // Sizes and iteration count are written out here and not taken from the header, so a change of
  // format there makes this decryption fail. The slice from 28 holds ciphertext and tag together,
  // as AESGCM.decrypt expects; it raises when the tag does not match, which gives the nonzero exit
  // status tested below.
  const std::string script =
      "import sys\n"
      "from cryptography.hazmat.primitives import hashes\n"
      "from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC\n"
      "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "password = open(sys.argv[2], 'rb').read()\n"
      "key = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=data[:16],\n"
      "                 iterations=100000).derive(password)\n"
      "open(sys.argv[3], 'wb').write(AESGCM(key).decrypt(data[16:28], data[28:], None))\n";
  const std::filesystem::path py = file.string() + ".py";
  std::ofstream(py) << script;
  const std::string command = "python3 '" + py.string() + "' '" + file.string() + "' '" +
                              pass.string() + "' '" + out.string() + "'";
  if (std::system(command.c_str()) != 0) return "(decryption failed)";
  std::ifstream in(out, std::ios::binary);
  std::stringstream plain;
  plain << in.rdbuf();
  return plain.str();
}

TEST(ProtectTest, LayoutIsSaltNonceCiphertextTag) {
  const std::string text = "# Chapter\n\nShe said « non ».\n";
  Result<std::string> sealed = protectMarkdownWith(text, "correct horse", kSalt, kNonce);
  ASSERT_TRUE(sealed.isOk()) << sealed.status().message();
  EXPECT_EQ(sealed->size(), text.size() + kProtectOverheadBytes);
  EXPECT_EQ(sealed->substr(0, 16), kSalt);
  EXPECT_EQ(sealed->substr(16, 12), kNonce);
  // Searches from 28 = 16 + 12, where the ciphertext begins, because the nonce itself contains
  // "non".
  EXPECT_EQ(sealed->find("non", 28), std::string::npos);
}

TEST(ProtectTest, RandomSaltAndNonceDifferEachTime) {
  Result<std::string> a = protectMarkdown("text\n", "a long password here");
  Result<std::string> b = protectMarkdown("text\n", "a long password here");
  ASSERT_TRUE(a.isOk() && b.isOk());
  // "text\n" is 5 bytes, and sealing adds a fixed overhead whatever the text.
  EXPECT_EQ(a->size(), 5 + kProtectOverheadBytes);
  EXPECT_NE(a->substr(0, 28), b->substr(0, 28));
}

TEST(ProtectTest, RefusesEmptyPasswordAndBadSizes) {
  EXPECT_EQ(protectMarkdown("x", "").status().code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(protectMarkdownWith("x", "pw", "short", kNonce).status().code(),
            StatusCode::kInvalidArgument);
}

TEST(ProtectTest, SecondImplementationDecrypts) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velisk-protect-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Accents, Japanese and an emoji make the byte count differ from the character count, so a
  // length taken in characters would show.
  const std::string text = "# Été\n\nLigne *une*\nLigne deux — 日本語 🙂\n";
  const std::string password = "mot de passe très long";
  Result<std::string> sealed = protectMarkdown(text, password);
  ASSERT_TRUE(sealed.isOk());
  std::ofstream(dir / "book.md.enc", std::ios::binary) << *sealed;
  std::optional<std::string> plain = decryptWithPython(dir / "book.md.enc", password);
  // Comes before the skip, which returns from the test and would leave the directory behind; the
  // decrypted text is already in memory.
  std::filesystem::remove_all(dir);
  if (!plain) GTEST_SKIP() << "python3 with the cryptography package is absent";
  EXPECT_EQ(*plain, text);
}

TEST(ProtectTest, WeakPasswords) {
  struct Case {
    std::string password;
    PasswordWeakness expected;
  };
  // The accented pair sits on either side of the limit: 11 characters are short and one more "é"
  // makes 12, which is enough. The two capitalised entries match the list only once lower-cased.
  const Case cases[] = {
      {"", PasswordWeakness::kShort},
      {"hunter2", PasswordWeakness::kShort},
      {"élévation1é", PasswordWeakness::kShort},  // 11 characters, more bytes
      {"Password1234", PasswordWeakness::kCommon},
      {"QWERTYUIOP123", PasswordWeakness::kCommon},
      {"élévation1éé", PasswordWeakness::kStrong},
      {"the quiet ink of winter", PasswordWeakness::kStrong},
  };
  for (const Case& c : cases) EXPECT_EQ(passwordWeakness(c.password), c.expected) << c.password;
}

}  // namespace
}  // namespace velisk::exporter
