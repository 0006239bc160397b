// SHA-256 on libcrypto's EVP interface.
#include "platform/sha256.h"

#include <openssl/evp.h>

namespace platform {

// If EVP_MD_CTX_new yields no context, Start marks the object failed, and every later FinishHex
// returns an empty string.
Sha256::Sha256() : context_(EVP_MD_CTX_new()) { Start(); }

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::Start() {
  // failed_ is sticky: once set, Update ignores its data, and only a later Start with a working
  // context clears it.
  failed_ = !context_ || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1;
}

void Sha256::Update(const void* data, size_t size) {
  // An empty piece is skipped without calling the library, and a failing update poisons the rest
  // of the message.
  if (!failed_ && size && EVP_DigestUpdate(context_, data, size) != 1) failed_ = true;
}

std::string Sha256::FinishHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  const bool ok = !failed_ && EVP_DigestFinal_ex(context_, digest, &size) == 1 && size == 32;
  // Start runs before the result is checked, so the object is ready for a new message even after a
  // failure.
  Start();
  if (!ok) return std::string();
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    // Each byte gives two digits, high nibble first, so 0xA5 becomes "a5".
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256 hash;
  hash.Update(bytes);
  return hash.FinishHex();
}

}  // namespace platform

namespace platform {

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One line of a checksum file: the digest in lower case and the name
// (empty when the line has none). False for a line of another shape.
bool ParseChecksumLine(std::string_view line, std::string& hex, std::string_view& name) {
  // A leading backslash marks a name with escapes; only the backslash is dropped, and the escapes
  // stay in the name.
  if (!line.empty() && line.front() == '\\') line.remove_prefix(1);  // a name with escapes
  if (line.size() < 64) return false;
  for (size_t i = 0; i < 64; ++i)
    if (!IsHexDigit(line[i])) return false;
  std::string_view rest = line.substr(64);
  if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') return false;
  hex.assign(line.substr(0, 64));
  for (char& c : hex)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  if (!rest.empty()) rest.remove_prefix(1);
  // After the separating blank, one ' ' or '*' is dropped: "<64 hex>  app.tar" and "<64 hex>
  // *app.tar" both give the name "app.tar".
  if (!rest.empty() && (rest.front() == ' ' || rest.front() == '*')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  name = rest;
  return true;
}

}  // namespace

bool Sha256FromChecksumFile(std::string_view fileText, std::string_view fileName, std::string& hex) {
  std::string only;
  int lines = 0;
  while (!fileText.empty()) {
    const size_t end = fileText.find('\n');
    std::string_view line = fileText.substr(0, end);
    fileText = end == std::string_view::npos ? std::string_view() : fileText.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string digest;
    std::string_view name;
    if (!ParseChecksumLine(line, digest, name)) continue;
    // A name "dist/app.tar" matches fileName "app.tar" because a '/' stands before the suffix,
    // while "myapp.tar" does not.
    const bool named = name == fileName ||
                       (name.size() > fileName.size() && name.ends_with(fileName) &&
                        name[name.size() - fileName.size() - 1] == '/');
    if (named) {
      hex = digest;
      return true;
    }
    only = digest;
    ++lines;
  }
  // With no matching name, the digest is taken only when exactly one well-formed line was seen,
  // whatever name that line gave.
  if (lines != 1) return false;
  hex = only;
  return true;
}

}  // namespace platform
