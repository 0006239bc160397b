/*
 * Checks the SHA-256 helpers in three ways. It compares one-shot hex digests of fixed messages
 * against known values, compares whole and piecewise hashing of generated bytes against the
 * system's sha256sum, and picks one file's digest out of checksum-file text. The piecewise run
 * feeds one Sha256 object through Update and calls FinishHex twice for each size, so it also shows
 * that finishing resets the state for the next message.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace platform {
namespace {

// The messages are 0, 3, 56, 112 and 1,000,000 bytes long. At 56 bytes there is no room left in
// the first 64-byte block for the 0x80 byte and the 8-byte length, so the padding spills into a
// second block.
TEST(Sha256Test, KnownDigests) {
  struct Case {
    std::string Message;
    const char* Hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // Only the size is streamed on failure, since printing the million-byte message would swamp the
  // log.
  for (const Case& c : cases) EXPECT_EQ(Sha256Hex(c.Message), c.Hex) << c.Message.size() << " bytes";
}

// Lengths around the block and padding edges, fed whole and in uneven
// pieces, against the system's sha256sum.
TEST(Sha256Test, AgreesWithSha256sum) {
  if (::system("command -v sha256sum >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sha256sum";
  char pattern[] = "/tmp/sha256_test.XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path dir(pattern);
  // 55 is the longest message whose padding fits in one block (55 + 1 + 8 = 64), and 56 is the
  // shortest that needs another. 119 and 120 are the same edge one block later, and 63 to 65
  // straddle a full block.
  for (size_t size : {1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 70001u}) {
    std::string bytes(size, '\0');
    // The bytes vary with position and include a zero at i = 0; for example, i = 7 gives (1169 +
    // 1) & 0xFF = 146.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 167 + i / 7) & 0xFF);
    const auto file = dir / "data";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // sha256sum reads it.
    std::ofstream(file, std::ios::binary) << bytes;
    FILE* out = ::popen(("sha256sum '" + file.string() + "'").c_str(), "r");
    ASSERT_NE(out, nullptr);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    ::pclose(out);
    // sha256sum prints the 64 hex digits first and the file name after them.
    const std::string expected(line, 64);

    EXPECT_EQ(Sha256Hex(bytes), expected) << size << " bytes whole";
    Sha256 pieces;
    // Piece lengths run 1, 4, 13, 40, 24, 73, 26, and so on (step * 3 % 97 + 1, so always 1 to
    // 97), crossing block edges at uneven places; the last piece is clipped to what is left.
    for (size_t at = 0, step = 1; at < size; at += step, step = step * 3 % 97 + 1)
      pieces.Update(bytes.data() + at, std::min(step, size - at));
    EXPECT_EQ(pieces.FinishHex(), expected) << size << " bytes in pieces";
    // After Finish the object starts a new message.
    pieces.Update(bytes);
    EXPECT_EQ(pieces.FinishHex(), expected) << size << " bytes, second message";
  }
  std::filesystem::remove_all(dir);
}

// A digest is taken from the one line naming domva.zip, or from a file of one line whatever it
// names. It comes out in lower case, as the B-led case shows, and a failed parse leaves the output
// string as it was.
TEST(Sha256Test, ChecksumFileLines) {
  const std::string a(64, 'a');
  const std::string b = "B" + std::string(63, 'b');
  const std::string bLower(64, 'b');
  struct Case {
    std::string Text;
    bool Ok;
    std::string Hex;
  };
  const Case cases[] = {
      {a + "  domva.zip\n", true, a},                 // text mode
      {a + " *domva.zip\n", true, a},                 // binary mode
      {a + "  domva.zip", true, a},                    // no final line end
      {a + "  domva.zip\r\n", true, a},               // written on DOS
      {a + "\n", true, a},                             // a bare digest
      {a + "  /srv/ftp/letolt/domva.zip\n", true, a},  // a path to the file
      {a + "  masik.zip\n", true, a},                  // one line: whatever its name
      {b + "  unzip.exe\n" + a + "  domva.zip\n", true, a},
      {a + "  domva.zip\n" + b + "  unzip.exe\n", true, a},
      {b + "  domva.zip\n", true, bLower},
      {"\n" + a + "  domva.zip\n\n", true, a},
      {b + "  unzip.exe\n" + a + "  masik.zip\n", false, ""},  // two lines, neither this one
      {b + "  unzip.exe\n" + a + "  xdomva.zip\n", false, ""},
      {"", false, ""},
      {"domva.zip\n", false, ""},
      {a.substr(1) + "  domva.zip\n", false, ""},       // 63 digits
      {a + "a  domva.zip\n", false, ""},                // 65 digits
      {"g" + a.substr(1) + "  domva.zip\n", false, ""},  // not hexadecimal
      {"SHA256 (domva.zip) = " + a + "\n", false, ""},
  };
  for (const Case& c : cases) {
    // The sentinel shows whether a failing parse touched the output.
    std::string hex = "unchanged";
    EXPECT_EQ(Sha256FromChecksumFile(c.Text, "domva.zip", hex), c.Ok) << c.Text;
    EXPECT_EQ(hex, c.Ok ? c.Hex : "unchanged") << c.Text;
  }
}

}  // namespace
}  // namespace platform
