// Sample customers for trying and measuring the register: realistic
// Hungarian names, towns with their postcodes, addresses, tax numbers with a
// valid check digit, dates, balances and notes, drawn from the small word
// lists of sample_words.cpp by a generator with a fixed seed, so that the
// same count always gives the same file.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string>

#include "maint/fields.h"

namespace vevok {

// One customer; texts in code page 852, as the fields take them.
struct SampleCustomer {
  std::string Code;        // 7 digits
  std::string Name;        // a person ("Kovács Éva") or a firm ("Tóth Építő Kft.")
  std::string Postcode;    // 4 digits
  std::string Town;
  std::string Address;     // street and house number
  std::string TaxNumber;   // 11 digits: 8 (the last a check digit), 1, 2
  std::string FirstOrder;  // YYYYMMDD
  char Active = 'I';
  int64_t BalanceCents = 0;
  std::string Note;
};

// The check digit of the first seven digits of a tax number: the digits
// weighted 9, 7, 3, 1, 9, 7, 3, the sum's last digit taken from 10 (0 stays 0).
int TaxCheckDigit(std::string_view sevenDigits);

class SampleMaker {
 public:
  explicit SampleMaker(uint32_t seed = 1952);
  // The customer with the given code number (1 .. 9,999,999).
  SampleCustomer Next(int32_t code);

 private:
  template <class T>
  const T& Pick(std::span<const T> items);
  int Between(int low, int high);  // inclusive
  std::mt19937 random_;
};

// Puts the customer into a work record of the register's field list.
void FillWork(const maint::MaintContext& context, const SampleCustomer& customer,
              std::span<uint8_t> work);

// The balance as the edit text of a signed number field of width places
// (decimals included, the last place the sign): digits with leading zeros,
// then "+" or "-".
std::string SignedEditText(int64_t cents, int width);

}  // namespace vevok
