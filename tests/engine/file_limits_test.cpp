// A data file at the end of its record numbers: a sparse file whose size is
// set one slot below the largest slot count. The last number is handed out,
// the add after it is refused with the notice and nothing is written; slots
// on the free chain are still reused.
#include <filesystem>

#include "engine/engine_fixture.h"
#include "text/literal.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;
using namespace text::literals;

constexpr int kLen = 32;  // room for the change count

class FileLimitsTest : public EngineTest {};

// The header of the sparse file: no free slot, slots slots.
void MakeSparse(const std::string& host, int32_t slots) {
  {
    std::ofstream out(host, std::ios::binary);
    const Bytes header = HeaderSlot(kLen, -1, 0, 0, slots);
    out.write(reinterpret_cast<const char*>(header.data()), kLen);
  }
  fs::resize_file(host, static_cast<uintmax_t>(slots) * kLen);
}

// Slot n of the host file, read at its place (the file is far too large
// to read whole).
Bytes SlotAt(const std::string& host, int32_t n) {
  Bytes b(kLen, 0);
  std::ifstream in(host, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(n) * kLen);
  in.read(reinterpret_cast<char*>(b.data()), kLen);
  if (in.gcount() != kLen) b.clear();
  return b;
}

TEST_F(FileLimitsTest, TheAddAfterTheLastRecordNumberIsRefusedAndWritesNothing) {
  const std::string host = Host("TELE.DAT");
  MakeSparse(host, kMaxSlots - 1);
  DataFile f;
  OpenDataFile(f, "TELE.DAT", kLen);
  ASSERT_TRUE(OpOk);

  int32_t last = 0;
  AddRecord(f, last, Record(kLen, 7).data());
  EXPECT_EQ(last, 2147483646);
  EXPECT_EQ(fs::file_size(host), uintmax_t{2147483647} * kLen);
  EXPECT_EQ(SlotAt(host, last), Record(kLen, 7));
  const Bytes header = SlotAt(host, 0);
  EXPECT_EQ(Get32(header, 12), kMaxSlots);

  AnswerBoxes();
  int32_t refused = 4711;
  AddRecord(f, refused, Record(kLen, 8).data());
  EXPECT_FALSE(OpOk);
  EXPECT_EQ(refused, 4711) << "the caller's number stays";
  EXPECT_TRUE(ShownOnce("Az állomány megtelt: több rekord nem fér bele!"_cp));
  EXPECT_TRUE(ShownOnce("TELE.DAT"));
  EXPECT_EQ(fs::file_size(host), uintmax_t{2147483647} * kLen) << "nothing written past the end";
  EXPECT_EQ(SlotAt(host, 0), header) << "the header is as it was";
  EXPECT_FALSE(HoldsLock(f, 0)) << "the header lock is let go";

  // A deleted record's slot is still taken again.
  DeleteRecord(f, last);
  int32_t again = 0;
  AddRecord(f, again, Record(kLen, 9).data());
  EXPECT_EQ(again, last);
  CloseDataFile(f);
}

}  // namespace
}  // namespace engine::testing
