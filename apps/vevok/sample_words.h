// The small word lists the sample customers are made of (UTF-8).
#pragma once

#include <span>

namespace vevok {

struct Town {
  const char* Name;
  const char* Postcode;
};

std::span<const char* const> FamilyNames();
std::span<const char* const> GivenNames();
std::span<const char* const> Trades();      // the middle word of a firm's name
std::span<const char* const> FirmForms();   // "Kft.", "Bt." ...
std::span<const char* const> Streets();     // with their kind ("utca", "út" ...)
std::span<const char* const> Notes();
std::span<const Town> Towns();

}  // namespace vevok
