/*
 * Finds a writable DOS-form folder for temporary files, reads drive volume labels, and turns local
 * DOS date-time stamps into UTC ones packed the same way. GetTempFolder maps the host folder to a
 * DOS path and tests it by creating and erasing a file; an empty answer means no usable folder.
 * The stamp functions all go through UtcStampOfLocal, so 0 stands for both "no stamp" and "not
 * found". SameFileStamp relies on this so that missing files never match.
 */
#include "lists/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/dos_fs.h"
#include "platform/lifecycle.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/dialog.h"

namespace lists {

using namespace text::literals;

namespace {

// The host folder the temporary files go to.
std::string HostTempFolder() {
  const char* env = std::getenv("TMPDIR");
  // A relative or empty TMPDIR is ignored in favour of /tmp.
  if (env && env[0] == '/') return env;
  return "/tmp";
}

// True when a file can be created in the folder (with its closing "\");
// the test file is erased again.
bool Writable(const std::string& folder) {
  const std::string name = folder + std::string(kTempTestFile);
  platform::DosFile file;
  if (platform::OpenFile(name, platform::Access::Write, platform::Share::DenyNone,
                         platform::Disposition::CreateAlways, file) != platform::io::kOk)
    return false;
  // A failed close or erase after a successful create does not return false; it is handed to
  // StopWithIoError.
  if (platform::IoCode rc = file.Close()) platform::StopWithIoError(rc);
  if (platform::IoCode rc = platform::DeleteFile(name)) platform::StopWithIoError(rc);
  return true;
}

char DriveLetterOf(std::string_view drive) {
  if (drive.empty()) return 0;
  char c = drive[0];
  // ASCII only: 'c' becomes 'C' by subtracting 32, and other characters are returned unchanged.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return c;
}

}  // namespace

std::string GetTempFolder() {
  std::string folder;
  if (platform::DosPathOfHost(HostTempFolder(), folder)) {
    // The closing backslash is added before the length check, so it counts toward text::kMaxText,
    // and Writable appends the test file name directly after it.
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    if (folder.size() > text::kMaxText || !Writable(folder)) folder.clear();
  } else {
    folder.clear();
  }
  // The caller gets an empty string whenever the host folder has no DOS path, is too long or
  // cannot be written.
  if (folder.empty())
    ui::TimedNotice(3, "Nincsen vagy hibás a \"gettemppath\", lassabb lesz a program"_cp);
  return folder;
}

std::string VolumeLabel(std::string_view drive) {
  // "C", "C:" and "C:\" all name the root of C:.
  if (drive.size() > 1 && drive[1] != ':') return {};
  const char letter = DriveLetterOf(drive);
  if (letter < 'A' || letter > 'Z') return {};
  return text::CutToCapacity(platform::DriveLabel(letter, platform::NameCode::Cp852));
}

uint32_t UtcStampOfLocal(uint32_t localDosDateTime) {
  time_t t;
  if (localDosDateTime == 0 || !platform::TimeFromDosDateTime(localDosDateTime, t)) return 0;
  const std::tm* utc = std::gmtime(&t);
  // tm_year counts from 1900 and the DOS year field holds 7 bits counted from 1980, so only
  // tm_year values 80..207 fit; any other year gives 0.
  if (!utc || utc->tm_year < 80 || utc->tm_year > 80 + 127) return 0;
  const uint32_t date = static_cast<uint32_t>(((utc->tm_year - 80) << 9) | ((utc->tm_mon + 1) << 5) |
                                              utc->tm_mday);
  // Seconds are stored halved, as in DOS stamps; 13:45:30 packs to (13 << 11) | (45 << 5) | 15 =
  // 28079.
  const uint32_t time = static_cast<uint32_t>((utc->tm_hour << 11) | (utc->tm_min << 5) |
                                              (utc->tm_sec / 2));
  // The date goes in the high 16 bits and the time in the low 16 bits.
  return (date << 16) | time;
}

void FileStampAndSize(std::string_view name, uint32_t& stamp, uint32_t& size) {
  stamp = size = 0;
  platform::DirSearch search;
  platform::DirEntry entry;
  if (platform::FindFirst(name, platform::attr::kAny, search, entry) == platform::io::kOk) {
    stamp = UtcStampOfLocal(entry.DosDateTime);
    size = static_cast<uint32_t>(entry.Size);
  }
  // FindClose runs whether or not FindFirst found the file.
  platform::FindClose(search);
}

uint32_t FileStamp(std::string_view name) {
  uint32_t stamp, size;
  FileStampAndSize(name, stamp, size);
  return stamp;
}

bool SameFileStamp(std::string_view a, std::string_view b) {
  uint32_t stampA, sizeA, stampB, sizeB;
  FileStampAndSize(a, stampA, sizeA);
  FileStampAndSize(b, stampB, sizeB);
  // The signed test requires a nonzero stamp with the top bit clear, and the sizes must be equal
  // and nonzero, so two missing or empty files never count as the same.
  return stampA == stampB && static_cast<int32_t>(stampA) > 0 && sizeA == sizeB && sizeA != 0;
}

uint32_t FileCreationStamp(std::string_view name) {
  platform::DosFile file;
  if (platform::OpenFile(name, platform::Access::Read, platform::Share::DenyNone,
                         platform::Disposition::OpenExisting, file) != platform::io::kOk)
    return 0;
  uint32_t local = 0;
  const platform::IoCode rc = file.GetCreationStamp(local);
  if (platform::IoCode closed = file.Close()) platform::StopWithIoError(closed);
  // A close failure stops the program even when the stamp was read; a failed stamp read gives 0.
  return rc == platform::io::kOk ? UtcStampOfLocal(local) : 0;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
  return platform::RenameFile(oldName, newName) == platform::io::kOk;
}

}  // namespace lists
