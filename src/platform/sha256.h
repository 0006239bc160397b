// SHA-256 of a byte stream, for checking that a downloaded file is the one
// its publisher announced. Feed the bytes in any number of pieces, then take
// the digest once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class Sha256 {
 public:
  Sha256();

  // Adds bytes to the message.
  void Update(const void* data, size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }

  // Ends the message and gives its 32-byte digest. The object is then back
  // at the start, ready for a new message.
  std::array<uint8_t, 32> Finish();

  // Finish, written as 64 lower-case hexadecimal digits (as sha256sum does).
  std::string FinishHex();

 private:
  void Reset();
  void Block(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> pending_;
  size_t pendingSize_ = 0;
  uint64_t totalBytes_ = 0;
};

// The SHA-256 of bytes, as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

// The digest a checksum file gives for fileName, as sha256sum writes such
// files: lines of 64 hexadecimal digits, a blank, then " " or "*" and the
// file's name. The line whose name ends in fileName (after a "/") is taken;
// a file of one line, or of a bare digest, is taken whatever name it gives.
// hex is then the digest in lower case. False when no line fits.
bool Sha256FromChecksumFile(std::string_view fileText, std::string_view fileName, std::string& hex);

}  // namespace platform
