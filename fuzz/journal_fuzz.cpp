// Change journals of any content: the block and body readers, and a
// recovery over a journal file made of the input, must end normally (a
// reason given for what they refuse), never in a crash, a sanitizer report
// or a hang; a body they accept reads back the same after encoding.
//
// Input: the first byte chooses what is read (0: a record body, 1: a page
// body, 2: a whole block of each magic, 3: the input as slot 0's blocks in
// the JOURNAL.JNL of a folder with a small data file and index, recovered); the rest is the data.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/journal.h"
#include "engine/open_files.h"
#include "engine/status.h"
#include "engine_harness.h"

namespace {

using fuzzharness::folder;
using fuzzharness::Stopped;

void Setup() {
  fuzzharness::StartEngineHarness("vantor-journal-fuzz");
  engine::StartEngine();
  engine::DataFile d;
  engine::IndexFile ix;
  engine::MakeDataFile(d, "J.DAT", 40);
  engine::MakeIndex(ix, "J.IDX", 8, false);
  engine::CloseIndex(ix);
  engine::CloseDataFile(d);
}

void Roundtrip(std::span<const uint8_t> body) {
  std::string why;
  engine::ChangeEntry e;
  if (engine::DecodeChangeEntry(body, e, why)) {
    const std::vector<uint8_t> again = engine::EncodeChangeEntry(e);
    engine::ChangeEntry back;
    if (!engine::DecodeChangeEntry(again, back, why) || engine::EncodeChangeEntry(back) != again) {
      abort();
    }
  } else if (why.empty()) {
    abort();  // a refusal always gives its reason
  }
  engine::PageUndo u;
  why.clear();
  if (engine::DecodePageUndo(body, u, why)) {
    const std::vector<uint8_t> again = engine::EncodePageUndo(u);
    engine::PageUndo back;
    if (!engine::DecodePageUndo(again, back, why) || engine::EncodePageUndo(back) != again) abort();
  } else if (why.empty()) {
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  if (size < 1) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
    case 1:
      Roundtrip(rest);
      break;
    case 2:
      for (uint32_t magic : {engine::kRecordMagic, engine::kPageMagic}) {
        engine::BlockHead head;
        std::span<const uint8_t> body;
        std::string why;
        if (engine::DecodeBlock(rest, magic, head, body, why)) Roundtrip(body);
      }
      break;
    case 3: {
      // The input as the record block (and what follows it) of the first
      // slot of a journal, claimed by a station that stopped: the recovery
      // reads it as another station would.
      std::vector<uint8_t> journal(65536, 0);
      journal[0] = 'J';
      journal.insert(journal.end(), rest.begin(), rest.end());
      {
        std::ofstream out(folder + "/JOURNAL.JNL", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(journal.data()),
                  static_cast<std::streamsize>(journal.size()));
      }
      unlink((folder + "/DAVADAR.ERR").c_str());
      try {
        std::vector<engine::PendingBlock> pending;
        std::string why;
        engine::FindPendingBlocks(".", pending, why);
        std::vector<std::string> problems;
        engine::RecoverFolder(".", &problems);
      } catch (const Stopped&) {
      }
      engine::DetachJournals();
      engine::ClearOpenFileTable();
      break;
    }
  }
  return 0;
}
