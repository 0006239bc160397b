// The field model: field look-ups, the record conversions and key texts.
#include "maint/fields.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "maint/edit_text.h"
#include "text/literal.h"
#include "text/picture.h"
#include "text/strings.h"
#include "ui/dialog.h"

namespace maint {

using namespace text::literals;

MaintContext* CurrentContext = nullptr;
bool RepairMode = false;
bool FixedColumns = true;
bool HideRowMark = false;

void ResetFieldModel() {
  CurrentContext = nullptr;
  RepairMode = false;
  FixedColumns = true;
  HideRowMark = false;
}

FieldDef* FieldByNumber(MaintContext& context, int n) {
  if (n < 1 || n > static_cast<int>(context.Fields.size())) return nullptr;
  return &context.Fields[static_cast<size_t>(n - 1)];
}

FieldDef* FieldByNumber(int n) {
  return CurrentContext ? FieldByNumber(*CurrentContext, n) : nullptr;
}

int FieldNumber(const MaintContext& context, const FieldDef* field) {
  if (field == nullptr || context.Fields.empty()) return 0;
  const FieldDef* first = context.Fields.data();
  if (field < first || field >= first + context.Fields.size()) return 0;
  return static_cast<int>(field - first) + 1;
}

namespace {

// The plain capital vowel of each accented vowel of code page 852.
struct VowelFold {
  std::string_view Accented;
  char Plain;
};
constexpr VowelFold kVowelFolds[] = {
    {"áâäÁÂÄ"_cpv, 'A'}, {"éëÉË"_cpv, 'E'},     {"íîÍÎ"_cpv, 'I'},
    {"óôöőÓÔÖŐ"_cpv, 'O'}, {"úüűÚÜŰ"_cpv, 'U'},
};

char FoldChar(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  for (const VowelFold& f : kVowelFolds)
    if (f.Accented.find(c) != std::string_view::npos) return f.Plain;
  return c;
}

// The bytes of a field's value that lie inside a buffer: [from, from + n)
// of the record, clipped to its size (n 0 when nothing lies inside).
struct Clip {
  size_t From = 0;
  size_t N = 0;
};
Clip ClipTo(int pos1, int len, size_t size) {
  if (pos1 < 1 || len < 1) return {};
  const size_t from = static_cast<size_t>(pos1 - 1);
  if (from >= size) return {};
  return {from, std::min(static_cast<size_t>(len), size - from)};
}

// The field's bytes copied from one record to another, as far as both hold
// them.
void CopyField(std::span<const uint8_t> src, int srcPos, std::span<uint8_t> dst, int dstPos,
               int len) {
  const Clip s = ClipTo(srcPos, len, src.size());
  const Clip d = ClipTo(dstPos, len, dst.size());
  const size_t n = std::min(s.N, d.N);
  if (n > 0) std::memmove(dst.data() + d.From, src.data() + s.From, n);
}

// The field's bytes of the work record, zero bytes where the record ends.
std::vector<uint8_t> FieldBytes(const FieldDef& f, std::span<const uint8_t> work, int len) {
  std::vector<uint8_t> out(static_cast<size_t>(std::max(len, 0)), 0);
  const Clip c = ClipTo(f.WorkPos, len, work.size());
  if (c.N > 0) std::memcpy(out.data(), work.data() + c.From, c.N);
  return out;
}

// The "@" picture of a number's edit text.
std::string EditPicture(const FieldDef& f) {
  const int width = std::clamp<int>(f.Width, 0, static_cast<int>(text::kMaxText));
  std::string picture(static_cast<size_t>(width), '@');
  if (f.SignFlag && !picture.empty()) picture.back() = '+';
  return picture;
}

}  // namespace

std::string FoldFieldName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = FoldChar(c);
  return out;
}

int FieldByName(const MaintContext& context, std::string_view name) {
  const std::string folded = FoldFieldName(name);
  for (size_t i = 0; i < context.Fields.size(); ++i) {
    const FieldDef& f = context.Fields[i];
    if (!f.IsLabel() && FoldFieldName(f.Name) == folded) return static_cast<int>(i) + 1;
  }
  ui::Prompt(std::string(name) + " mezőnév nincs!"_cp, "");
  return 0;
}

int FieldByName(std::string_view name) {
  static const MaintContext kEmpty;
  return FieldByName(CurrentContext ? *CurrentContext : kEmpty, name);
}

FieldDef* FieldByExactName(MaintContext& context, std::string_view name) {
  for (FieldDef& f : context.Fields)
    if (!f.IsLabel() && f.Name == name) return &f;
  ui::Prompt("Mezőnév nincs"_cp + '\0' + std::string(name), "");
  return nullptr;
}

void SetFieldPages(std::vector<FieldDef>& fields, int pageHeight) {
  const int h = std::max(pageHeight, 1);
  for (FieldDef& f : fields) {
    f.Page = static_cast<int16_t>((f.Row - 1) / h + 1);
    f.PageRow = static_cast<int16_t>((f.Row - 1) % h + 1);
  }
}

int WorkLength(const std::vector<FieldDef>& fields) {
  int sum = 0;
  for (const FieldDef& f : fields) sum += f.StoreLen;
  return sum;
}

void StoreToFileRecord(const std::vector<FieldDef>& fields, std::span<const uint8_t> work,
                       std::span<uint8_t> file) {
  for (const FieldDef& f : fields)
    if (f.FilePos > 0) CopyField(work, f.WorkPos, file, f.FilePos, f.StoreLen);
}

void LoadFromFileRecord(const std::vector<FieldDef>& fields, std::span<const uint8_t> file,
                        std::span<uint8_t> work) {
  for (const FieldDef& f : fields) {
    if (f.FilePos > 0) {
      CopyField(file, f.FilePos, work, f.WorkPos, f.StoreLen);
    } else {
      const Clip c = ClipTo(f.WorkPos, f.StoreLen, work.size());
      if (c.N > 0) std::memset(work.data() + c.From, f.Storage == 'C' ? ' ' : 0, c.N);
    }
  }
}

void ClearWorkRecord(const std::vector<FieldDef>& fields, std::span<uint8_t> work) {
  for (const FieldDef& f : fields) {
    const Clip c = ClipTo(f.WorkPos, f.StoreLen, work.size());
    if (c.N == 0) continue;
    if (f.Storage == 'C') {
      // The empty text's stored form, cut or blank-padded to the field.
      const std::string empty =
          text::PadRight(NormaliseText("", f.Kind, f.Width, f.Decimals, f.SignFlag != 0),
                         static_cast<int>(c.N), ' ');
      std::memcpy(work.data() + c.From, empty.data(), std::min(c.N, empty.size()));
    } else {
      std::memset(work.data() + c.From, 0, c.N);
    }
  }
}

// --- Reals in their stored forms ---------------------------------------------

void PutExtended(uint8_t* out, long double x) {
  std::memset(out, 0, 10);
  if (x == 0 || std::isnan(x)) return;
  const bool negative = std::signbit(x);
  if (negative) x = -x;
  int exponent = 0;
  uint64_t mantissa = 0;
  if (std::isinf(x)) {
    exponent = 0x7FFF;
    mantissa = uint64_t{1} << 63;
  } else {
    // x = m * 2^e with 0.5 <= m < 1: the mantissa's top bit is the integer
    // bit of the stored form, whose exponent is e - 1 + 16383. The mantissa
    // is taken in two 32-bit halves, each exact in any long double, and
    // rounded to nearest (ties to even) where the long double carries more
    // than 64 bits; a carry out of the top bit raises the exponent.
    int e = 0;
    long double m = std::frexp(x, &e);
    exponent = e - 1 + 16383;
    if (exponent <= 0) {
      // Below the smallest normal value: the stored form's subnormal range
      // (exponent field 0, no integer bit), shifted down accordingly.
      m = std::ldexp(m, exponent - 1);
      exponent = 0;
    }
    const long double hiPart = std::floor(std::ldexp(m, 32));
    const long double rest = std::ldexp(m, 32) - hiPart;  // exact: 0 <= rest < 1
    const long double loScaled = std::ldexp(rest, 32);
    long double lo = std::floor(loScaled);
    const long double frac = loScaled - lo;
    uint64_t lo64 = static_cast<uint64_t>(lo);
    if (frac > 0.5L || (frac == 0.5L && (lo64 & 1) != 0)) ++lo64;
    mantissa = (static_cast<uint64_t>(hiPart) << 32) + lo64;
    if (exponent > 0 && mantissa < (uint64_t{1} << 63)) {
      // The carry wrapped the mantissa past 2^64: 1.0 x 2^(exponent + 1).
      mantissa = uint64_t{1} << 63;
      ++exponent;
    } else if (exponent == 0 && (mantissa >> 63) != 0) {
      exponent = 1;  // rounded up into the smallest normal value
    }
    if (exponent >= 0x7FFF) {
      exponent = 0x7FFF;
      mantissa = uint64_t{1} << 63;
    }
  }
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(mantissa >> (8 * i));
  const int top = exponent | (negative ? 0x8000 : 0);
  out[8] = static_cast<uint8_t>(top);
  out[9] = static_cast<uint8_t>(top >> 8);
}

long double GetExtended(const uint8_t* in) {
  uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa |= static_cast<uint64_t>(in[i]) << (8 * i);
  const int top = in[8] | (in[9] << 8);
  const bool negative = (top & 0x8000) != 0;
  const int exponent = top & 0x7FFF;
  if (exponent == 0x7FFF) {
    return negative ? -HUGE_VALL : HUGE_VALL;
  }
  // value = mantissa x 2^(exponent - 16383 - 63); the exponent field 0 (the
  // subnormal range) stands for the same scale as 1. Both halves of the
  // mantissa are exact in any long double; a long double narrower than 64
  // bits rounds once, in the sum.
  const int scale = (exponent == 0 ? 1 : exponent) - 16383 - 63;
  const long double hi = std::ldexp(static_cast<long double>(mantissa >> 32), scale + 32);
  const long double lo =
      std::ldexp(static_cast<long double>(mantissa & 0xFFFFFFFFu), scale);
  const long double x = hi + lo;
  return negative ? -x : x;
}

void PutDouble(uint8_t* out, double x) {
  uint64_t bits = 0;
  std::memcpy(&bits, &x, 8);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

double GetDouble(const uint8_t* in) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(in[i]) << (8 * i);
  double x = 0;
  std::memcpy(&x, &bits, 8);
  return x;
}

// --- Values ------------------------------------------------------------------

long double FieldNumericValue(const FieldDef& f, std::span<const uint8_t> work) {
  switch (f.Storage) {
    case 'E':
      return GetExtended(FieldBytes(f, work, 10).data());
    case 'R':
      return GetDouble(FieldBytes(f, work, 8).data());
    case 'I': {
      const std::vector<uint8_t> b = FieldBytes(f, work, 2);
      return static_cast<int16_t>(b[0] | (b[1] << 8));
    }
    default: {
      const std::vector<uint8_t> b = FieldBytes(f, work, f.StoreLen);
      return text::ScaleByTen(text::TextToNumber(std::string(b.begin(), b.end())), -f.Decimals);
    }
  }
}

std::string FieldEditText(const FieldDef& f, std::span<const uint8_t> work) {
  switch (f.Storage) {
    case 'E':
    case 'R':
      return text::FormatNumber(EditPicture(f),
                                text::ScaleByTen(FieldNumericValue(f, work), f.Decimals));
    case 'I':
      return text::FormatNumber(EditPicture(f), FieldNumericValue(f, work));
    default: {
      const std::vector<uint8_t> b = FieldBytes(f, work, std::clamp<int>(f.Width, 0, 255));
      return std::string(b.begin(), b.end());
    }
  }
}

std::string KeyValue(const MaintContext& context, int k, std::span<const uint8_t> work) {
  if (k < 1 || k > kMaxKeys || k > context.KeyCount) return {};
  const KeyDef& key = context.Keys[static_cast<size_t>(k - 1)];
  std::string out;
  for (int i = 0; i < key.PartCount && i < kMaxKeyParts; ++i) {
    const int n = key.Parts[static_cast<size_t>(i)];
    if (n < 1 || n > static_cast<int>(context.Fields.size())) continue;
    out += FieldEditText(context.Fields[static_cast<size_t>(n - 1)], work);
    if (out.size() >= kMaxKeyText) break;
  }
  if (out.size() > kMaxKeyText) out.resize(kMaxKeyText);
  return text::UpperOem(out);
}

std::string KeyValue(int k, std::span<const uint8_t> work) {
  return CurrentContext ? KeyValue(*CurrentContext, k, work) : std::string();
}

void FreeFieldList(MaintContext& context) {
  context.ColumnTable.clear();
  context.Fields.clear();
  context.Fields.shrink_to_fit();
  context.Labels = 0;
}

}  // namespace maint
