// Passwords kept as salted one-way hashes, never as their text.
//
// The hash is crypt(3)'s yescrypt of libxcrypt (the method Debian uses for
// its own accounts): memory-hard, so a stolen hash costs an attacker memory as
// well as time for every guess, and its text ("$y$" + cost + "$" + salt + "$"
// + hash) names its method, cost and salt itself, so that a stored hash stays
// checkable when the default method changes. The salt comes from the
// system's random source.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The hash of the password, with a new random salt; empty when the system
// could not make one (no random source, no memory).
std::string HashPassword(std::string_view password);

// True when the typed text is the password the hash was made of. The
// comparison takes the same time wherever the texts differ.
bool PasswordMatches(std::string_view typed, std::string_view hash);

// True when the stored text has the form of a hash made by HashPassword (or
// by another method of crypt(3)), not of a password kept as text.
bool IsPasswordHash(std::string_view stored);

}  // namespace platform
