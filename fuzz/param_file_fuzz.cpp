// Parameter files of any content: opening a context from one (no data file
// opened) and using its field model must never crash, hang or touch memory
// outside its buffers.
//
// Input: the first byte chooses repair mode (bit 0) and, with bit 1, a
// section name made of the next byte's count (0..7) of following bytes; the
// rest is the parameter file, of which every line record decodes as the
// loader reads it. Message boxes the loader shows are answered at once.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/status.h"
#include "engine_harness.h"
#include "maint/fields.h"
#include "maint/param_file.h"
#include "maint/search_file.h"

namespace {

using fuzzharness::folder;

void Setup() {
  fuzzharness::StartEngineHarness("vantor-param-fuzz");
  engine::StartEngine();
}

// Uses every conversion of the field model on records of the context's own
// sizes.
void Exercise(maint::MaintContext& c) {
  maint::SetFieldPages(c.Fields, c.FormWindow[3] - c.FormWindow[1] - 1);
  std::vector<uint8_t> work(static_cast<size_t>(std::max<int>(c.WorkLen, 0)), 0xA5);
  std::vector<uint8_t> file(c.Record.size(), 0x5A);
  maint::ClearWorkRecord(c.Fields, work);
  maint::StoreToFileRecord(c.Fields, work, file);
  maint::LoadFromFileRecord(c.Fields, file, work);
  for (int k = 0; k <= c.KeyCount; ++k) maint::KeyValue(c, k, work);
  for (const maint::FieldDef& f : c.Fields) maint::FieldEditText(f, work);
  std::vector<uint8_t> search(static_cast<size_t>(maint::SearchFileRecLen(c)), 0);
  maint::BuildSearchRecord(c, file, search, static_cast<int32_t>(file.size()));
  for (const maint::ListColumn& col : c.ColumnTable)
    if (col.Field) maint::FieldNumber(c, col.Field);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  size_t at = 1;
  std::string section;
  if ((mode & 2) && at < size) {
    const size_t n = data[at++] % 8;
    for (size_t i = 0; i < n && at < size; ++i) section += static_cast<char>(data[at++]);
  }
  {
    std::ofstream out(folder + "/P.tr4", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + at), static_cast<std::streamsize>(size - at));
  }
  maint::RepairMode = mode & 1;
  auto context = std::make_unique<maint::MaintContext>();
  std::string open = "P";
  if (mode & 2) open += "/" + section;
  open += " ADAT IX2 IX3 $NEMNYIT$";
  try {
    if (maint::OpenMaintContext(*context, open, nullptr, nullptr)) Exercise(*context);
  } catch (const fuzzharness::Stopped&) {
  }
  maint::CloseMaintContext(*context);
  maint::RepairMode = 0;
  return 0;
}
