// The safe reading layer: bounded archives, text decoding, the folder walk and
// the input cap, each ending in a defined message on hostile input.
#include "import/safe_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "import/names.h"
#include "test_zip.h"

namespace velisk::import {
namespace {

using testing::makeZip;
using testing::TestEntry;

// Builds archives in memory and small folders on disk, then runs the zip reader, text decoding,
// name helpers, folder walk and capped file read over them. Many refusals are checked by how the
// status message starts, which pins the message constants and leaves the detail after them free to
// change. Tests that touch the disk hold their own temporary directory, removed with its contents
// when the test ends, also when an ASSERT returns early.
class TempDir {
 public:
  TempDir() {
    // mkdtemp fills in the X characters in place, so the pattern has to be a writable local string
    // and not a literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "velisk-import-XXXXXX");
    path_ = ::mkdtemp(pattern.data());
  }
  // remove_all deletes a symbolic link itself and does not follow it, so the links made by the
  // walk test leave their targets alone.
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& text) {
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the caller reads it. Parent folders are not created here.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(Zip, ReadsEntriesByTheirNormalisedNames) {
  std::string zip = makeZip({{"text.md", "# One\n\nHello."},
                             {"dir/", ""},
                             {"a\\b.txt", "stored", false},
                             {"../../etc/passwd", "not above the root"},
                             {"./x/../y.md", "y"}});
  auto archive = ZipArchive::open(zip);
  ASSERT_TRUE(archive.isOk()) << archive.status().toString();
  // The folder entry gives no name, the backslash becomes a slash, the leading ".." steps stop at
  // the root, and "./x/../y.md" folds to "y.md". The rest keep the order they were added in.
  EXPECT_EQ(archive->names(),
            (std::vector<std::string>{"text.md", "a/b.txt", "etc/passwd", "y.md"}));
  EXPECT_EQ(*archive->read("text.md"), "# One\n\nHello.");
  EXPECT_EQ(*archive->read("a/b.txt"), "stored");
  EXPECT_EQ(*archive->read("etc/passwd"), "not above the root");
  EXPECT_EQ(archive->read("missing").status().code(), StatusCode::kNotFound);
}

TEST(Zip, RefusesWhatIsNotAnArchive) {
  // The first two inputs are shorter than the 22-byte end record of a zip; the 40 bytes are long
  // enough for one but lack its signature.
  for (std::string bytes :
       {std::string("hello"), std::string("PK\x03\x04 truncated"), std::string(40, '\0')}) {
    auto archive = ZipArchive::open(bytes);
    ASSERT_FALSE(archive.isOk());
    EXPECT_TRUE(archive.status().message().starts_with(kNotZipMessage) ||
                archive.status().message().starts_with(kZipDamagedMessage))
        << archive.status().message();
  }
  std::string zip = makeZip({{"a.md", std::string(5000, 'a')}});
  // A zip is read from the end record at its tail, 22 bytes when it has no comment, so losing 30
  // bytes takes away the way to the entries.
  auto cut = ZipArchive::open(std::string_view(zip).substr(0, zip.size() - 30));
  EXPECT_FALSE(cut.isOk());
}

// A small archive whose entry inflates far past the entry cap, declared small
// or honestly: the read stops at the cap with a message.
TEST(Zip, StopsAZipBombAtTheEntryCap) {
  // The shift is done in 64 bits: 300 << 20 is 314,572,800 bytes of zeros, which must deflate to
  // under 1 MiB for the case to mean anything.
  std::string bomb = testing::deflatedZeros((std::uint64_t{300} << 20));
  ASSERT_LT(bomb.size(), 1u << 20);
  // With 1000 declared, only counting the bytes as they inflate can reveal the real size; with 300
  // MiB declared, the size alone is enough to refuse.
  for (std::uint32_t declared : {1000u, 300u << 20}) {
    std::string zip = makeZip({{"bomb.txt", "", true, bomb, declared, 0}});
    auto archive = ZipArchive::open(zip);
    ASSERT_TRUE(archive.isOk()) << archive.status().toString();
    auto read = archive->read("bomb.txt");
    ASSERT_FALSE(read.isOk());
    EXPECT_TRUE(read.status().message().starts_with(kTooLargeMessage) ||
                read.status().message().starts_with(kZipDamagedMessage))
        << read.status().message();
    // Looks at the work done and not just the message: 257 MiB is less than the 300 MiB in the
    // entry, so inflating must have stopped early.
    EXPECT_LE(archive->inflatedBytes(), (std::uint64_t{257} << 20));
  }
}

TEST(Zip, CapsTheArchiveTotalAndItsEntries) {
  std::vector<TestEntry> entries;
  for (int i = 0; i < 5; ++i)
    entries.push_back({"f" + std::to_string(i), std::string(1 << 20, 'x')});
  std::string zip = makeZip(entries);
  ZipLimits limits;
  // Five entries of 1 MiB against a total of 3 MiB: one entry alone fits, so the refusal has to
  // come from a sum kept across reads of the same archive.
  limits.maxTotalBytes = 3 << 20;
  auto archive = ZipArchive::open(zip, limits);
  ASSERT_TRUE(archive.isOk());
  Status last;
  for (const std::string& name : archive->names()) {
    auto read = archive->read(name);
    if (!read.isOk()) {
      last = read.status();
      break;
    }
  }
  EXPECT_TRUE(last.message().starts_with(kTooLargeMessage)) << last.toString();

  // Fresh limits lift the 3 MiB total again, so the count of five entries against four is what
  // refuses, and already at open.
  limits = ZipLimits{};
  limits.maxEntries = 4;
  auto many = ZipArchive::open(zip, limits);
  ASSERT_FALSE(many.isOk());
  EXPECT_TRUE(many.status().message().starts_with(kTooLargeMessage));
}

TEST(Zip, RefusesOverlappingEntries) {
  std::string data(100000, 'a');
  std::vector<TestEntry> entries{{"a.txt", data}};
  for (int i = 0; i < 3; ++i) {
    TestEntry copy{"copy" + std::to_string(i) + ".txt", data};
    // Offset 0 is where a.txt starts, so all four directory entries claim the same bytes.
    copy.localAt = 0;
    entries.push_back(copy);
  }
  auto archive = ZipArchive::open(makeZip(entries));
  ASSERT_FALSE(archive.isOk());
  EXPECT_NE(archive.status().message().find("overlapping"), std::string::npos);
}

TEST(Text, DecodesByteOrderMarksAndReplacesInvalidUtf8) {
  struct Case {
    std::string bytes, text;
  };
  // The explicit lengths keep the NUL bytes of the UTF-16 cases, which a plain literal would cut
  // at. Invalid UTF-8 gives one U+FFFD for each longest proper start of a sequence: E2 82 is such
  // a start and gives one mark, while 80 may not follow F0, so F0 80 80 80 gives four.
  std::vector<Case> cases = {
      {"plain", "plain"},
      {"\xEF\xBB\xBFwith bom", "with bom"},
      {std::string("\xFF\xFEh\0\xE9\0", 6), "h\xC3\xA9"},
      {std::string("\xFE\xFF\0h\xD8\x3D\xDE\x00", 8), "h\xF0\x9F\x98\x80"},
      {std::string("\xFF\xFE\x00\xD8x\0", 6), "\xEF\xBF\xBDx"},  // unpaired surrogate
      {"caf\xE9 ok", "caf\xEF\xBF\xBD ok"},                      // Latin-1 is not guessed
      {"\xE2\x82", "\xEF\xBF\xBD"},                              // cut sequence
      {"a\xF0\x80\x80\x80z", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(decodeText(c.bytes), c.text) << c.bytes;
}

TEST(Names, NormalisesToNfcAndMakesTitles) {
  // "e" followed by U+0301 composes to the single character U+00E9.
  EXPECT_EQ(nfcName("Cafe\xCC\x81"), "Caf\xC3\xA9");
  EXPECT_EQ(titleFromFileName("my_novel-draft.docx"), "My novel draft");
  EXPECT_EQ(titleFromFileName("notes.rtf"), "Notes");
  // Nothing is left once the separators are gone, so the fallback title is used.
  EXPECT_EQ(titleFromFileName("__.md"), "Import");
  EXPECT_EQ(titleFromFileName("\xC3\xA9t\xC3\xA9.TXT"), "\xC3\x89t\xC3\xA9");
  // The 32 hex digits, in either case, are cut only after a blank; joined to the name they stay,
  // as the next check shows.
  EXPECT_EQ(stripNotionId("b 0123456789abcdef0123456789ABCDEF"), "b");
  EXPECT_EQ(stripNotionId("b0123456789abcdef0123456789abcdef"),
            "b0123456789abcdef0123456789abcdef");
}

TEST(Walk, FollowsNoLinkAndStopsAtTheCaps) {
  TempDir dir;
  const std::string& root = dir.path();
  std::filesystem::create_directories(root + "/b/c");
  writeFile(root + "/b/c/z.md", "z");
  writeFile(root + "/a.md", "a");
  // Two of the links lead back to the root and would make a following walk circle; the third leads
  // out of it. The walk has to pass over them without failing.
  ASSERT_EQ(::symlink("..", (root + "/b/loop").c_str()), 0);
  ASSERT_EQ(::symlink(root.c_str(), (root + "/b/c/up").c_str()), 0);
  ASSERT_EQ(::symlink("/etc/hostname", (root + "/outside.md").c_str()), 0);
  auto files = walkFolder(root);
  ASSERT_TRUE(files.isOk()) << files.status().toString();
  ASSERT_EQ(files->size(), 2u);
  // Paths are relative to the root and sorted: z.md was written first but comes second.
  EXPECT_EQ((*files)[0].path, "a.md");
  EXPECT_EQ((*files)[1].path, "b/c/z.md");

  WalkLimits few;
  few.maxFiles = 1;
  auto capped = walkFolder(root, few);
  ASSERT_FALSE(capped.isOk());
  EXPECT_TRUE(capped.status().message().starts_with(kTooManyFilesMessage));

  std::string deep = root + "/deep";
  // The 60 nested folders hold no file, so the depth is refused for the folders alone.
  for (int i = 0; i < 60; ++i) deep += "/d";
  std::filesystem::create_directories(deep);
  auto tooDeep = walkFolder(root);
  ASSERT_FALSE(tooDeep.isOk());
  EXPECT_TRUE(tooDeep.status().message().starts_with(kFolderTooDeepMessage));
}

TEST(Input, RefusesAFileOverTheCapBeforeReadingIt) {
  TempDir dir;
  std::string path = dir.path() + "/huge.txt";
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // One byte over the cap, set without writing data. readFileCapped compares the size from fstat
  // and returns before it allocates a buffer.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxInputBytes + 1)), 0);  // sparse
  ::close(fd);
  auto read = readFileCapped(path);
  ASSERT_FALSE(read.isOk());
  EXPECT_TRUE(read.status().message().starts_with(kTooLargeMessage));
  std::string pipe = dir.path() + "/pipe.txt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto fifo = readFileCapped(pipe);  // refused at once, never waiting for a writer
  EXPECT_FALSE(fifo.isOk());
  writeFile(dir.path() + "/small.txt", "small");
  // The buffer starts at 5 bytes, grows once it is full, the next read returns 0, and the result
  // is cut back to 5.
  EXPECT_EQ(*readFileCapped(dir.path() + "/small.txt"), "small");
}

}  // namespace
}  // namespace velisk::import
