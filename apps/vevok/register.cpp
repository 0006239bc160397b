#include "register.h"

#include <string>

#include "engine/data_file.h"
#include "engine/index_check.h"
#include "engine/index_file.h"
#include "maint/param_file.h"

namespace vevok {

namespace {
const char* const kFiles[] = {"VEVO.DAT", "VEVO.IDX", "VEVO.LDX", "VEVONEV.idx", "VEVOVAR.idx"};
}  // namespace

std::span<const char* const> RegisterFiles() { return kFiles; }

bool OpenRegister(maint::MaintContext& context) {
  const std::string open =
      std::string(kParamName) + " " + std::string(kDataName) + " " + std::string(kOtherIndexes);
  if (!maint::OpenMaintContext(context, open, nullptr, nullptr)) return false;
  maint::CurrentContext = &context;
  return true;
}

const maint::FieldDef* FieldNamed(const maint::MaintContext& context, std::string_view name) {
  for (const maint::FieldDef& f : context.Fields)
    if (f.Name == name) return &f;
  return nullptr;
}

std::vector<std::string> CheckRegister(maint::MaintContext& context) {
  std::vector<std::string> faults;
  const int32_t live = engine::UsedRecords(context.Data);
  for (int k = 1; k <= context.KeyCount; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    if (!context.IndexOpen[i]) {
      faults.push_back("index " + std::to_string(k) + ": not open");
      continue;
    }
    const engine::IndexCheckResult r = engine::CheckIndex(context.Indexes[i], &context.Data);
    for (const std::string& f : r.Faults) faults.push_back("index " + std::to_string(k) + ": " + f);
    if (r.Faults.empty() && static_cast<int64_t>(r.Entries.size()) != live) {
      faults.push_back("index " + std::to_string(k) + ": " + std::to_string(r.Entries.size()) +
                       " entries for " + std::to_string(live) + " records");
    }
  }
  return faults;
}

}  // namespace vevok
