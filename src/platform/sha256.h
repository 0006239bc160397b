// SHA-256 of a byte stream, for checking that a downloaded file is the one
// its publisher announced. Feed the bytes in any number of pieces, then take
// the digest once. The hashing is libcrypto's (the library under libcurl's
// TLS), which uses the processor's SHA instructions where there are some.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace platform {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Adds bytes to the message.
  void Update(const void* data, size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }

  // Ends the message and gives its digest as 64 lower-case hexadecimal
  // digits (as sha256sum writes it); empty in the unlikely case that the
  // library cannot hash, which no digest equals. The object is then back
  // at the start, ready for a new message.
  std::string FinishHex();

 private:
  void Start();

  evp_md_ctx_st* context_ = nullptr;
  bool failed_ = false;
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
