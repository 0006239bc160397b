// The byte forms of the journal's blocks (journal.h), written and read field
// by field. Every reader checks each length against what is left of the
// body before it takes the bytes: a journal may be cut short by a crash of
// the machine, or be some other file altogether.
#include <cstring>

#include "engine/journal.h"

namespace engine {

namespace {

// Turns the journal's record and page bodies and block heads into little-endian bytes and back. A
// Writer appends fixed-width integers and length-prefixed texts, keys and byte runs to one buffer;
// a Reader takes the same fields in the same order, stopping at the first field that would run
// past the body and keeping the first reason it met. Each encoder and its decoder must list the
// fields in exactly the same order. The decoders then check kinds, record lengths, image sizes and
// counts against the limits below. EncodeBlock wraps a body in the 32-byte head with its checksum,
// and DecodeBlock checks that head before handing the body back.
constexpr int32_t kMinRecLen = 19;
constexpr int32_t kMaxRecLen = 10000;
constexpr size_t kMaxKeys = 3;
constexpr size_t kMaxName = 1024;
constexpr size_t kMaxKey = 255;
// A page block read with more pages than this is refused.
constexpr size_t kMaxPages = 64;

// Collects one body; Take moves the buffer out, so a Writer serves a single encoding.
class Writer {
 public:
  void U8(uint8_t v) { out_.push_back(v); }
  // Low byte first: 0x1234 is written as 34 12.
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  // A text with a 16-bit length.
  void Text(std::string_view s) {
    // The reader takes this length back and refuses any above its limit (1024 for names).
    U16(static_cast<uint16_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
  }
  // A key with an 8-bit length.
  void Key(std::string_view s) {
    U8(static_cast<uint8_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
  }
  // Bytes with a 32-bit length.
  void Bytes(std::span<const uint8_t> b) {
    U32(static_cast<uint32_t>(b.size()));
    out_.insert(out_.end(), b.begin(), b.end());
  }
  std::vector<uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
};

// Walks a borrowed span from position at_. Every method answers false once a field does not fit,
// so the decoders can chain calls with &&.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> in) : in_(in) {}
  bool U8(uint8_t& v) {
    if (at_ + 1 > in_.size()) return Fail("cut short");
    v = in_[at_++];
    return true;
  }
  bool U16(uint16_t& v) {
    uint8_t a, b;
    if (!U8(a) || !U8(b)) return false;
    // Rebuilds the little-endian value: the bytes 34 12 give 0x1234.
    v = static_cast<uint16_t>(a | b << 8);
    return true;
  }
  bool U32(uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (!U8(b)) return false;
      v |= uint32_t{b} << (8 * i);
    }
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u;
    if (!U32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool Text(std::string& s, size_t max) {
    uint16_t n;
    if (!U16(n)) return false;
    if (n > max) return Fail("a name is too long");
    return Take(n, s);
  }
  bool Key(std::string& s) {
    uint8_t n;
    if (!U8(n)) return false;
    if (n > kMaxKey) return Fail("a key is too long");
    return Take(n, s);
  }
  bool Bytes(std::vector<uint8_t>& b, size_t max) {
    uint32_t n;
    if (!U32(n)) return false;
    if (n > max) return Fail("an image is too long");
    // Written as a subtraction so a huge n cannot wrap around; at_ only moves after such a check,
    // so it never passes the end and the subtraction cannot wrap either.
    if (n > in_.size() - at_) return Fail("cut short");
    b.assign(in_.begin() + static_cast<std::ptrdiff_t>(at_),
             in_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
    at_ += n;
    return true;
  }
  // Trailing bytes are refused, so a body of another layout whose first fields happen to parse
  // still fails.
  bool AtEnd() {
    if (at_ != in_.size()) return Fail("bytes after the end");
    return true;
  }
  // Only the first reason is kept; later failures in the same chain would only echo it.
  bool Fail(const char* why) {
    if (why_.empty()) why_ = why;
    return false;
  }
  const std::string& Why() const { return why_; }

 private:
  bool Take(size_t n, std::string& s) {
    if (n > in_.size() - at_) return Fail("cut short");
    s.assign(reinterpret_cast<const char*>(in_.data()) + at_, n);
    at_ += n;
    return true;
  }
  std::span<const uint8_t> in_;
  size_t at_ = 0;
  std::string why_;
};

bool RecLenValid(int32_t n) { return n >= kMinRecLen && n <= kMaxRecLen; }

// An image is either absent or exactly one record long.
bool ImageFits(const std::vector<uint8_t>& image, int32_t recLen) {
  return image.empty() || image.size() == static_cast<size_t>(recLen);
}

// FNV-1a with its usual 32-bit offset basis and prime. An empty body gives 2166136261, so even an
// empty block carries a nonzero checksum.
uint32_t Fnv1a(std::span<const uint8_t> bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 16777619u;
  }
  return h;
}

void Put32At(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32At(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

// Fields go out in the order DecodeChangeEntry reads them; the key count is a single byte.
std::vector<uint8_t> EncodeChangeEntry(const ChangeEntry& e) {
  Writer w;
  w.U8(static_cast<uint8_t>(e.Kind));
  w.Text(e.Station);
  w.Text(e.DataName);
  w.I32(e.RecLen);
  w.I32(e.Record);
  w.Bytes(e.Before);
  w.Bytes(e.After);
  w.U8(static_cast<uint8_t>(e.Keys.size()));
  for (const JournalKey& k : e.Keys) {
    w.Text(k.IndexName);
    w.U16(static_cast<uint16_t>(k.KeyLength));
    w.U8(k.Duplicates ? 1 : 0);
    // Bit 0 is HasBefore and bit 1 is HasAfter: a correction that gives the record a key it lacked
    // writes 2.
    w.U8(static_cast<uint8_t>((k.HasBefore ? 1 : 0) | (k.HasAfter ? 2 : 0)));
    w.Key(k.Before);
    w.Key(k.After);
  }
  w.Text(e.SearchName);
  w.I32(e.SearchRecLen);
  w.Bytes(e.SearchBefore);
  w.Bytes(e.SearchAfter);
  return w.Take();
}

bool DecodeChangeEntry(std::span<const uint8_t> body, ChangeEntry& e, std::string& why) {
  Reader r(body);
  // Starts from defaults, so nothing of an entry read earlier mixes in.
  e = ChangeEntry{};
  uint8_t kind = 0, keys = 0;
  bool ok = r.U8(kind) && r.Text(e.Station, kMaxName) && r.Text(e.DataName, kMaxName) &&
            r.I32(e.RecLen) && r.I32(e.Record) && r.Bytes(e.Before, kMaxRecLen) &&
            r.Bytes(e.After, kMaxRecLen) && r.U8(keys);
  if (ok && kind != 'A' && kind != 'M' && kind != 'D') ok = r.Fail("an unknown kind of change");
  // Record numbers start at 1.
  if (ok && (!RecLenValid(e.RecLen) || e.Record < 1)) ok = r.Fail("an impossible record");
  if (ok && (e.DataName.empty() || !ImageFits(e.Before, e.RecLen) || !ImageFits(e.After, e.RecLen)))
    ok = r.Fail("an image of the wrong length");
  if (ok && keys > kMaxKeys) ok = r.Fail("more than three keys");
  // The loop ends at the first failed key because ok is part of its condition.
  for (uint8_t i = 0; ok && i < keys; ++i) {
    JournalKey k;
    uint16_t keyLength = 0;
    uint8_t dup = 0, has = 0;
    ok = r.Text(k.IndexName, kMaxName) && r.U16(keyLength) && r.U8(dup) && r.U8(has) &&
         r.Key(k.Before) && r.Key(k.After);
    // Key lengths must lie in 1..246, the duplicates flag must be 0 or 1, and the flags byte must
    // be 0..3.
    if (ok && (keyLength < 1 || keyLength > 246 || dup > 1 || has > 3 || k.IndexName.empty()))
      ok = r.Fail("an impossible key");
    k.KeyLength = static_cast<int16_t>(keyLength);
    k.Duplicates = dup != 0;
    k.HasBefore = (has & 1) != 0;
    k.HasAfter = (has & 2) != 0;
    e.Keys.push_back(std::move(k));
  }
  ok = ok && r.Text(e.SearchName, kMaxName) && r.I32(e.SearchRecLen) &&
       r.Bytes(e.SearchBefore, kMaxRecLen) && r.Bytes(e.SearchAfter, kMaxRecLen) && r.AtEnd();
  // The search record length and images are checked only when a search file is named.
  if (ok && !e.SearchName.empty() &&
      (!RecLenValid(e.SearchRecLen) || !ImageFits(e.SearchBefore, e.SearchRecLen) ||
       !ImageFits(e.SearchAfter, e.SearchRecLen)))
    ok = r.Fail("an impossible search record");
  e.Kind = static_cast<char>(kind);
  if (!ok) why = r.Why();
  return ok;
}

// Fields go out in the order DecodePageUndo reads them.
std::vector<uint8_t> EncodePageUndo(const PageUndo& u) {
  Writer w;
  w.Text(u.Station);
  w.Text(u.IndexName);
  w.I32(u.RecLen);
  w.I32(u.SlotCount);
  w.Bytes(u.HeaderWords);
  w.U16(static_cast<uint16_t>(u.Pages.size()));
  for (const PageUndo::Page& p : u.Pages) {
    w.I32(p.Number);
    w.Bytes(p.Bytes);
  }
  return w.Take();
}

bool DecodePageUndo(std::span<const uint8_t> body, PageUndo& u, std::string& why) {
  Reader r(body);
  u = PageUndo{};
  uint16_t pages = 0;
  // The header words are read with room for up to 64 bytes but must come to exactly 23 (header
  // bytes 0..22).
  bool ok = r.Text(u.Station, kMaxName) && r.Text(u.IndexName, kMaxName) && r.I32(u.RecLen) &&
            r.I32(u.SlotCount) && r.Bytes(u.HeaderWords, 64) && r.U16(pages);
  if (ok && (!RecLenValid(u.RecLen) || u.SlotCount < 1 || u.HeaderWords.size() != 23 ||
             u.IndexName.empty()))
    ok = r.Fail("an impossible index");
  if (ok && pages > kMaxPages) ok = r.Fail("too many pages");
  for (uint16_t i = 0; ok && i < pages; ++i) {
    PageUndo::Page p;
    ok = r.I32(p.Number) && r.Bytes(p.Bytes, kMaxRecLen);
    // Pages run from 1 to SlotCount - 1, since a header write uses slot 0. Every image must be
    // exactly one record long.
    if (ok && (p.Number < 1 || p.Number >= u.SlotCount ||
               p.Bytes.size() != static_cast<size_t>(u.RecLen)))
      ok = r.Fail("an impossible page");
    u.Pages.push_back(std::move(p));
  }
  ok = ok && r.AtEnd();
  if (!ok) why = r.Why();
  return ok;
}

std::vector<uint8_t> EncodeBlock(uint32_t magic, uint32_t sequence, uint8_t state,
                                 std::span<const uint8_t> body) {
  // The buffer starts zero-filled, which leaves bytes 13..15 and 24..31 of the head zero as the
  // layout requires.
  std::vector<uint8_t> out(static_cast<size_t>(kBlockHeadSize) + body.size(), 0);
  Put32At(&out[0], magic);
  Put32At(&out[4], kJournalVersion);
  Put32At(&out[8], sequence);
  out[12] = state;
  Put32At(&out[16], static_cast<uint32_t>(body.size()));
  // The checksum covers the body only; the head's fields are checked by DecodeBlock's own tests.
  Put32At(&out[20], Fnv1a(body));
  if (!body.empty()) std::memcpy(&out[kBlockHeadSize], body.data(), body.size());
  return out;
}

bool DecodeBlock(std::span<const uint8_t> bytes, uint32_t magic, BlockHead& head,
                 std::span<const uint8_t>& body, std::string& why) {
  head = BlockHead{};
  body = {};
  if (bytes.size() < static_cast<size_t>(kBlockHeadSize)) {
    why = "cut short";
    return false;
  }
  head.Magic = Get32At(&bytes[0]);
  head.Version = Get32At(&bytes[4]);
  head.Sequence = Get32At(&bytes[8]);
  head.State = bytes[12];
  head.Length = Get32At(&bytes[16]);
  head.Checksum = Get32At(&bytes[20]);
  // A region never written (magic and state both zero) reads as empty before any version or length
  // test.
  if (head.Magic == 0 && head.State == 0) return true;  // never written
  if (head.Magic != magic) {
    why = "not a journal block";
    return false;
  }
  if (head.Version > kJournalVersion) {
    why = "written by a newer version (format " + std::to_string(head.Version) + ")";
    return false;
  }
  if (head.Version == 0 || head.State > 2) {
    why = "not a journal block";
    return false;
  }
  // Bytes beyond the body are allowed, because a caller may pass a whole fixed-size region; only a
  // length that runs past what was passed is refused.
  if (head.Length > bytes.size() - static_cast<size_t>(kBlockHeadSize)) {
    why = "cut short";
    return false;
  }
  body = bytes.subspan(static_cast<size_t>(kBlockHeadSize), head.Length);
  // A mismatch also clears the body, so a caller never uses bytes from a write that did not
  // finish.
  if (Fnv1a(body) != head.Checksum) {
    why = "its checksum does not match (a write that did not finish)";
    body = {};
    return false;
  }
  return true;
}

}  // namespace engine
