#include "platform/password_hash.h"

#include <crypt.h>

#include <memory>

namespace platform {

namespace {

// crypt_rn's work area is large (about 32 KiB): on the heap, zeroed after
// use, since it held the password.
struct CryptArea {
  crypt_data Data{};
  ~CryptArea() {
    volatile unsigned char* p = reinterpret_cast<volatile unsigned char*>(&Data);
    for (size_t i = 0; i < sizeof Data; ++i) p[i] = 0;
  }
};

// The password as a C string: crypt(3) ends the text at its first 0 byte, so
// a password holding one is refused rather than cut.
bool AsCString(std::string_view text, std::string& out) {
  if (text.find('\0') != std::string_view::npos) return false;
  out.assign(text);
  return true;
}

}  // namespace

std::string HashPassword(std::string_view password) {
  std::string text;
  if (!AsCString(password, text)) return std::string();
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // No random bytes handed in: libxcrypt takes them from the system.
  if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting)) return std::string();
  auto area = std::make_unique<CryptArea>();
  const char* hash = crypt_rn(text.c_str(), setting, &area->Data, sizeof area->Data);
  std::string result = hash && hash[0] != '*' ? std::string(hash) : std::string();
  for (char& c : text) c = 0;
  return result;
}

bool PasswordMatches(std::string_view typed, std::string_view hash) {
  std::string text, stored;
  if (!IsPasswordHash(hash) || !AsCString(typed, text) || !AsCString(hash, stored)) return false;
  auto area = std::make_unique<CryptArea>();
  const char* made = crypt_rn(text.c_str(), stored.c_str(), &area->Data, sizeof area->Data);
  for (char& c : text) c = 0;
  if (!made || made[0] == '*') return false;
  const std::string_view again(made);
  if (again.size() != stored.size()) return false;
  unsigned char differ = 0;
  for (size_t i = 0; i < stored.size(); ++i)
    differ |= static_cast<unsigned char>(again[i] ^ stored[i]);
  return differ == 0;
}

bool IsPasswordHash(std::string_view stored) {
  // "$id$[params$]salt$hash": a method of crypt(3), its salt and its hash;
  // every method's text is far longer than a password kept as text was.
  constexpr size_t kShortestHash = 20;
  if (stored.size() < kShortestHash || stored[0] != '$') return false;
  int dollars = 0;
  for (char c : stored) dollars += c == '$';
  return dollars >= 3;
}

}  // namespace platform
