// The search file: built from the data file, and the context's files made
// empty.
#include "maint/search_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/screen.h"
#include "engine/checked_open.h"
#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/status.h"
#include "maint/param_file.h"
#include "platform/screen.h"
#include "text/literal.h"
#include "ui/window.h"

namespace maint {

using namespace text::literals;

namespace {

// The bytes of a field of the file record, as far as the record holds them.
void CopyOut(std::span<const uint8_t> file, int32_t fileLen, int pos1, int len, uint8_t* out) {
  std::memset(out, 0, static_cast<size_t>(len));
  const int64_t limit = std::min<int64_t>(fileLen, static_cast<int64_t>(file.size()));
  for (int i = 0; i < len; ++i) {
    const int64_t at = int64_t{pos1} - 1 + i;
    if (at >= 0 && at < limit) out[i] = file[static_cast<size_t>(at)];
  }
}

}  // namespace

void BuildSearchRecord(const MaintContext& context, std::span<const uint8_t> fileRecord,
                       std::span<uint8_t> search, int32_t recordLength) {
  std::vector<uint8_t> out(static_cast<size_t>(std::max<int>(context.SearchLen, 0)), 0);
  for (const FieldDef& f : context.Fields) {
    if (!f.InSearchFile || f.SearchPos < 1 || f.Width < 1 || f.FilePos < 1) continue;
    const size_t at = static_cast<size_t>(f.SearchPos - 1);
    if (at + static_cast<size_t>(f.Width) > out.size()) continue;
    CopyOut(fileRecord, recordLength, f.FilePos, f.Width, out.data() + at);
  }
  // A free record carries its free-chain link and mark into the search file.
  const int64_t limit = std::min<int64_t>(recordLength, static_cast<int64_t>(fileRecord.size()));
  if (limit >= 5 && fileRecord[4] == 0) {
    for (size_t i = 0; i < 5 && i < out.size(); ++i) out[i] = fileRecord[i];
  }
  const size_t n = std::min(out.size(), search.size());
  if (n > 0) std::memcpy(search.data(), out.data(), n);
}

void BuildSearchRecord(std::span<const uint8_t> fileRecord, std::span<uint8_t> search,
                       int32_t recordLength) {
  if (CurrentContext) BuildSearchRecord(*CurrentContext, fileRecord, search, recordLength);
}

void RebuildSearchFile(MaintContext& context, std::string_view baseName) {
  ui::ScreenState state;
  ui::SaveScreenState(state);
  ui::SavedRowRef row;
  ui::SaveRow(24, row, true);
  platform::SetTextWindow(1, 24, 80, 24);
  const uint8_t attr = platform::GetTextAttr();
  console::FillCells(80, ' ', 24, 1, attr);
  console::PutText("Egy kis türelmet kérek, a keresö állomány képzése folyik"_cpv, 24, 1, attr);

  if (context.SearchOpen) engine::CloseDataFile(context.Search);
  const int32_t searchLen = SearchFileRecLen(context);
  engine::MakeDataFileChecked(context.Search, std::string(baseName) + ".LDX", searchLen);
  context.SearchOpen = true;

  engine::DataFile& data = context.Data;
  const int32_t dataLen = std::max<int32_t>(data.RecLen, 0);
  std::vector<uint8_t> record(static_cast<size_t>(std::max(dataLen, searchLen)), 0);
  std::vector<uint8_t> slot(static_cast<size_t>(searchLen), 0);
  engine::ReadRecord(data, 0, record.data());
  engine::DataFile header;
  engine::DecodeHeader(record.data(), header);

  const int32_t slots = engine::FileLength(data);
  for (int32_t n = 1; n < slots; ++n) {
    engine::ReadRecord(data, n, record.data());
    std::fill(slot.begin(), slot.end(), 0);
    BuildSearchRecord(context, record, slot, dataLen);
    engine::WriteRecord(context.Search, n, slot.data());
  }
  // The header: the data file's free chain, and the slots just written.
  engine::DataFile& search = context.Search;
  search.FirstFree = header.FirstFree;
  search.FreeCount = header.FreeCount;
  search.SlotCount = search.LiveSlots = std::max<int32_t>(slots, 1);
  std::fill(slot.begin(), slot.end(), 0);
  engine::EncodeHeader(search, slot.data());
  engine::WriteRecord(search, 0, slot.data());
  engine::FlushFile(search);

  ui::RestoreRow(row, true);
  ui::RestoreScreenState(state);
}

void RebuildSearchFile(std::string_view baseName) {
  if (CurrentContext) RebuildSearchFile(*CurrentContext, baseName);
}

void EmptyFiles(MaintContext& context) {
  if (context.DataOpen) {
    const std::string name = context.Data.Name;
    engine::CloseDataFile(context.Data);
    engine::MakeDataFile(context.Data, name, context.RecLen);
  }
  // Every index of the context, and the search file, go empty with the data
  // file: entries and search records of records that are gone would send
  // the screens to records the file no longer has.
  for (size_t k = 0; k < context.Indexes.size(); ++k) {
    if (!context.IndexOpen[k]) continue;
    engine::IndexFile& index = context.Indexes[k];
    const std::string name = index.Name;
    const int keyLength = index.KeyLength;
    const bool duplicates = index.AllowDuplicates;
    engine::CloseIndex(index);
    engine::MakeIndex(index, name, keyLength, duplicates);
  }
  if (context.SearchOpen) {
    const std::string name = context.Search.Name;
    engine::CloseDataFile(context.Search);
    engine::MakeDataFile(context.Search, name, SearchFileRecLen(context));
  }
}

}  // namespace maint
