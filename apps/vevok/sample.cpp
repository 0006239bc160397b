/*
 * Builds sample customers and writes them into work records. SampleMaker draws every choice from
 * one Mersenne Twister, so the customers depend on the seed and on the order of the Next calls.
 * Calling Next for codes 1, 2, 3 in turn always gives the same records. FillWork then stores each
 * value by field name and skips any field the section lacks.
 */
#include "sample.h"

#include <cstdio>
#include <cstdlib>

#include "maint/field_storage.h"
#include "maint/fields.h"
#include "platform/cp852.h"
#include "register.h"
#include "sample_words.h"
#include "text/strings.h"

namespace vevok {

int TaxCheckDigit(std::string_view sevenDigits) {
  static const int kWeights[] = {9, 7, 3, 1, 9, 7, 3};
  int sum = 0;
  // An input shorter than seven digits contributes only the digits it has.
  for (size_t i = 0; i < 7 && i < sevenDigits.size(); ++i) sum += (sevenDigits[i] - '0') * kWeights[i];
  // Example: a sum of 144 gives (10 - 4) % 10 = 6, and a sum of 140 gives 0.
  return (10 - sum % 10) % 10;
}

SampleMaker::SampleMaker(uint32_t seed) : random_(seed) {}

// Needs high >= low. The modulo makes the draw close to even rather than exact: Between(1, 4) is 1
// plus a draw modulo 4.
int SampleMaker::Between(int low, int high) {
  return low + static_cast<int>(random_() % static_cast<uint32_t>(high - low + 1));
}

template <class T>
const T& SampleMaker::Pick(std::span<const T> items) {
  // items must not be empty, or the modulo would divide by zero.
  return items[random_() % items.size()];
}

SampleCustomer SampleMaker::Next(int32_t code) {
  SampleCustomer c;
  char buf[32];
  // Zero-padded to seven places: code 42 gives "0000042".
  std::snprintf(buf, sizeof buf, "%07d", static_cast<int>(code));
  c.Code = buf;
  std::string name = Pick(FamilyNames());
  // One draw in four makes a firm name; the rest make a person's name.
  if (Between(1, 4) == 1) {
    name += std::string(" ") + Pick(Trades()) + " " + Pick(FirmForms());
  } else {
    name += std::string(" ") + Pick(GivenNames());
  }
  c.Name = platform::Utf8ToCp852(name);
  const Town& town = Pick(Towns());
  c.Town = platform::Utf8ToCp852(town.Name);
  c.Postcode = town.Postcode;
  std::string street = Pick(Streets());
  street += " " + std::to_string(Between(1, 180)) + ".";
  c.Address = platform::Utf8ToCp852(street);
  // Starting at 1000000 keeps seven digits with no leading zero. With the check digit appended, a
  // ninth digit of 2 (eight draws in ten) or 1..5, and an area of 02..44, every generated number
  // passes TaxNumberValid.
  std::snprintf(buf, sizeof buf, "%07d", Between(1000000, 9999999));
  std::string tax = buf;
  tax += static_cast<char>('0' + TaxCheckDigit(tax));
  tax += static_cast<char>('0' + (Between(1, 10) <= 8 ? 2 : Between(1, 5)));
  std::snprintf(buf, sizeof buf, "%02d", Between(2, 44));
  c.TaxNumber = tax + buf;
  // Days stop at 28 so that every month gives a real date.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", Between(2003, 2025), Between(1, 12), Between(1, 28));
  c.FirstOrder = buf;
  c.Active = Between(1, 100) <= 85 ? 'I' : 'N';
  // Three draws in ten give a debt of up to 400,000. A draw of 0 there yields a zero that is then
  // treated as positive.
  const int64_t forint = Between(1, 10) <= 3 ? -Between(0, 400000) : Between(0, 2500000);
  // The cents take the sign of the forints: -1234 forints and 56 give -123456.
  c.BalanceCents = forint * 100 + Between(0, 99) * (forint < 0 ? -1 : 1);
  c.Note = platform::Utf8ToCp852(Pick(Notes()));
  return c;
}

std::string SignedEditText(int64_t cents, int width) {
  const int64_t magnitude = cents < 0 ? -cents : cents;
  std::string digits = std::to_string(magnitude);
  // Example: -123456 cents at width 10 gives 9 places and "000123456-". Digits longer than the
  // places are not cut.
  const size_t places = width > 1 ? static_cast<size_t>(width - 1) : 0;
  if (digits.size() < places) digits.insert(0, places - digits.size(), '0');
  return digits + (cents < 0 ? '-' : '+');
}

void FillWork(const maint::MaintContext& context, const SampleCustomer& customer,
              std::span<uint8_t> work) {
  // Clearing first leaves every field not named below at its cleared value.
  maint::ClearWorkRecord(context.Fields, work);
  // Upper-case fields take their text upper-cased, as typed input would.
  auto put = [&](const char* name, const std::string& value) {
    if (const maint::FieldDef* f = FieldNamed(context, name)) {
      maint::StoreEditText(*f, f->Upper ? text::UpperOem(value) : value, work);
    }
  };
  put("KOD", customer.Code);
  put("NEV", customer.Name);
  put("IRSZ", customer.Postcode);
  put("VAROS", customer.Town);
  put("CIM", customer.Address);
  put("ADOSZAM", customer.TaxNumber);
  put("ELSO", customer.FirstOrder);
  put("AKTIV", std::string(1, customer.Active));
  if (const maint::FieldDef* f = FieldNamed(context, "EGYENLEG")) {
    if (f->Storage == 'E') {
      // An 'E' field takes the balance in forints, -1234.56 for -123456 cents, written at byte
      // WorkPos - 1 of the work record.
      maint::PutExtended(work.data() + f->WorkPos - 1,
                         static_cast<long double>(customer.BalanceCents) / 100);
    } else {
      maint::StoreEditText(*f, SignedEditText(customer.BalanceCents, f->Width), work);
    }
  }
  put("MEGJ", customer.Note);
}

}  // namespace vevok
