/*
 * Opens the customer register and hooks into its record forms, checks tax numbers, restores the
 * register's files from a backup folder and runs the index check. OpenRegister builds the open
 * string from the constants of register.h, installs RegisterEvent and publishes the context
 * through maint::CurrentContext. RegisterEvent reads that context on every call, so OpenRegister
 * must run before any form event reaches the hook. RegisterEvent uses NextFreeCode for a new
 * record's code and TaxNumberValid before a record is stored. RestoreRegister works on the current
 * folder's files and needs the register closed in this program.
 */
#include "register.h"

#include <string>

#include "engine/data_file.h"
#include "engine/index_check.h"
#include "engine/index_file.h"
#include "engine/status.h"
#include "maint/edit_text.h"
#include "maint/field_input.h"
#include "maint/field_storage.h"
#include "maint/param_file.h"
#include "platform/dos_file.h"
#include "platform/io_codes.h"
#include "sample.h"
#include "text/literal.h"
#include "ui/dialog.h"

namespace vevok {

namespace {
const char* const kFiles[] = {"VEVO.DAT", "VEVO.IDX", "VEVO.LDX", "VEVONEV.idx", "VEVOVAR.idx"};
}  // namespace

std::span<const char* const> RegisterFiles() { return kFiles; }

bool OpenRegister(maint::MaintContext& context) {
  // With the constants of register.h this gives "VEVO/VEVO VEVO VEVONEV VEVOVAR": the parameter
  // name, the data name, then the indexes of keys 2 and 3.
  const std::string open =
      std::string(kParamName) + " " + std::string(kDataName) + " " + std::string(kOtherIndexes);
  if (!maint::OpenMaintContext(context, open, nullptr, nullptr)) return false;
  // Set only after a successful open, so a failed open leaves CurrentContext as it was. Without a
  // context, RegisterEvent returns at once.
  context.Event = RegisterEvent;
  maint::CurrentContext = &context;
  return true;
}

bool TaxNumberValid(std::string_view digits) {
  if (digits.size() != 11) return false;
  for (char ch : digits)
    if (ch < '0' || ch > '9') return false;
  // Checked before the digit rules because the all-zero number would fail them: its check digit
  // works out to 0, but its ninth digit, 0, is outside 1..5.
  if (digits == "00000000000") return true;
  // Example: for 1234567 the weighted sum is 9+14+9+4+45+42+21 = 144, so the eighth digit must be
  // 6.
  if (digits[7] - '0' != TaxCheckDigit(digits.substr(0, 7))) return false;
  if (digits[8] < '1' || digits[8] > '5') return false;
  // The last two digits read as a number: "02" gives 2 and passes, "45" fails, and "51" passes.
  const int area = (digits[9] - '0') * 10 + (digits[10] - '0');
  return (area >= 2 && area <= 44) || area == 51;
}

namespace {

// Only the search file may be absent from a backup; the restore then empties the current one.
bool RequiredInBackup(std::string_view name) { return name != "VEVO.LDX"; }

// Copies the open source file into the held target from its start.
platform::IoCode CopyInto(platform::DosFile& from, platform::DosFile& to) {
  std::vector<uint8_t> block(32768);
  // Rewinding and truncating first means a source shorter than the old target leaves none of the
  // old bytes behind.
  if (platform::IoCode rc = to.Seek(0)) return rc;
  if (platform::IoCode rc = to.Truncate()) return rc;
  for (;;) {
    size_t got = 0;
    const platform::IoCode rc = from.Read(block.data(), block.size(), &got);
    // A short read is not an error here. Any other code stops the copy and leaves the target
    // partly written.
    if (rc != platform::io::kOk && rc != platform::io::kShortRead) return rc;
    if (got == 0) break;
    if (platform::IoCode w = to.Write(block.data(), got)) return w;
    // A partial block marks the end of the source, so no extra read is made to find it.
    if (got < block.size()) break;
  }
  return to.Flush();
}

}  // namespace

RestoreResult RestoreRegister(std::string_view folder) {
  std::string base(folder);
  // A backslash joins folder and file name: "D:\BACKUP" gives "D:\BACKUP\VEVO.DAT". An empty
  // folder adds no prefix.
  if (!base.empty() && base.back() != '\\') base += '\\';
  const size_t n = std::size(kFiles);
  std::vector<platform::DosFile> sources(n), held(n);
  std::vector<bool> inBackup(n, false);
  // The backup's files first: nothing is touched when one is missing.
  for (size_t i = 0; i < n; ++i) {
    const platform::IoCode rc = platform::OpenFile(base + kFiles[i], platform::Access::Read,
                                                   platform::Share::DenyWrite,
                                                   platform::Disposition::OpenExisting, sources[i]);
    inBackup[i] = rc == platform::io::kOk;
    const bool missing = rc == platform::io::kFileNotFound || rc == platform::io::kPathNotFound;
    // A backup file that exists but cannot be opened ends the restore as kFailed, still before any
    // write.
    if (!inBackup[i] && !missing) return {RestoreOutcome::kFailed, kFiles[i]};
    if (missing && RequiredInBackup(kFiles[i])) return {RestoreOutcome::kNotABackup, kFiles[i]};
  }
  // Then the register's own files, each allowing no other open: another
  // station that has one open makes this fail, and nothing is written.
  for (size_t i = 0; i < n; ++i) {
    // OpenAlways creates any target file that is missing, so a folder without a register still
    // receives every file.
    const platform::IoCode rc = platform::OpenFile(kFiles[i], platform::Access::ReadWrite,
                                                   platform::Share::DenyReadWrite,
                                                   platform::Disposition::OpenAlways, held[i]);
    if (rc == platform::io::kAccessDenied) return {RestoreOutcome::kInUse, kFiles[i]};
    if (rc != platform::io::kOk) return {RestoreOutcome::kFailed, kFiles[i]};
  }
  for (size_t i = 0; i < n; ++i) {
    // Only a file absent from the backup (the search file) is not copied; its target is cut to
    // size 0. A failure here leaves the earlier files already overwritten.
    const platform::IoCode rc = inBackup[i] ? CopyInto(sources[i], held[i]) : held[i].SetSize(0);
    if (rc != platform::io::kOk) return {RestoreOutcome::kFailed, kFiles[i]};
  }
  for (size_t i = 0; i < n; ++i) {
    // A failing close is reported as kFailed for that file.
    if (held[i].Close() != platform::io::kOk) return {RestoreOutcome::kFailed, kFiles[i]};
  }
  // A default-constructed result: kDone with an empty file name.
  return {};
}

namespace {

// One above the highest customer code of key 1's index (1 for an empty one).
int32_t NextFreeCode(maint::MaintContext& c) {
  // When there is no key, or key 1's index is not open, the codes start at 1.
  if (c.KeyCount < 1 || !c.IndexOpen[0]) return 1;
  engine::IndexFile& codes = c.Indexes[0];
  engine::ClearKey(codes);
  int32_t ref = 0;
  std::string key;
  // From the cleared position, PrevKey fetches the entry that is read here as the highest code.
  // The ClearKey afterwards leaves the index without a position for the form.
  engine::PrevKey(codes, ref, key);
  engine::ClearKey(codes);
  if (!engine::OpOk) return 1;
  // The key's text read as a number, plus one: a key holding 42 gives 43.
  return static_cast<int32_t>(maint::NumberFromText(key)) + 1;
}

}  // namespace

void RegisterEvent(uint8_t mode, int16_t event, maint::FieldDef*& current, const ui::KeySet&,
                   uint8_t& key, bool& redraw, std::span<const uint8_t>, std::span<uint8_t> work) {
  maint::MaintContext* c = maint::CurrentContext;
  if (c == nullptr) return;
  if (event == -1 && mode == 1) {
    const maint::FieldDef* code = FieldNamed(*c, "KOD");
    // Only a zero code is replaced, so a code already in the work record is kept; redraw then
    // shows the new value.
    if (code && maint::FieldNumericValue(*code, work) == 0) {
      const int32_t next = NextFreeCode(*c);
      maint::StoreEditText(*code, maint::StoredNumber(next, code->Width, code->Decimals, code->SignFlag != 0),
                           work);
      redraw = true;
    }
    return;
  }
  // On event 99, a tax number that TaxNumberValid rejects brings up the two-part prompt, whose
  // parts are joined by a NUL. kStayKey then keeps the form open, and current moves the cursor to
  // the ADOSZAM field.
  if (event == 99) {
    const maint::FieldDef* tax = FieldNamed(*c, "ADOSZAM");
    if (tax && !TaxNumberValid(maint::FieldEditText(*tax, work))) {
      using namespace text::literals;
      ui::Prompt("Hibás adószám!"_cp + '\0' +
                     "8 + 1 + 2 számjegy; a nyolcadik az első hét ellenőrző számjegye."_cp,
                 "");
      key = maint::kStayKey;
      // FieldNamed returns a const pointer into the context's field list, while the hook's
      // parameter takes a mutable one.
      current = const_cast<maint::FieldDef*>(tax);
    }
  }
}

const maint::FieldDef* FieldNamed(const maint::MaintContext& context, std::string_view name) {
  // A linear scan with an exact name match, so the first field of that name wins.
  for (const maint::FieldDef& f : context.Fields)
    if (f.Name == name) return &f;
  return nullptr;
}

std::vector<std::string> CheckRegister(maint::MaintContext& context) {
  std::vector<engine::IndexFile*> indexes;
  for (int k = 1; k <= context.KeyCount; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    // A null slot for a closed index keeps key k at position k-1 in the list the check receives.
    indexes.push_back(context.IndexOpen[i] ? &context.Indexes[i] : nullptr);
  }
  return engine::CheckIndexesOf(context.Data, indexes);
}

}  // namespace vevok
