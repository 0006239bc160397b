// isam locktest FOLDER
//
// Checks, between two workstations (or two processes) that run it at the
// same time over one shared folder, each property of the file service the
// engine relies on, and prints "pass" or "FAIL" for each:
//   lock seen      a byte lock one party holds is seen by the other
//   write refused  a write into a byte the other party holds is refused
//   share mode     an open that the other party's share mode forbids is refused
//   lock released  a party's locks go when its process ends
// The two meet through the scratch files LOCKTEST.TMP and LOCKTES2.TMP of the
// folder. The party that takes the role byte (0) first is the first party:
// it holds byte 10 and a deny-write open of LOCKTES2.TMP, writes 'A' at 99
// and waits for the second party. The second holds byte 20, checks the
// first's lock, write and share mode, writes its three results at 110..112
// and 'B' at 100, and waits for the first to end. The first checks the
// second's lock and write refusal, reads the second's results and ends its
// process without letting anything go; the second then checks that byte 10
// became free and removes the scratch files. Bytes 99.. are never locked.
// A warning names a mount option that keeps locks on one machine.
#include "locktest_command.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/cp852.h"
#include "platform/dos_fs.h"
#include "platform/mounts.h"

namespace {

namespace io = platform::io;

constexpr int64_t kRoleByte = 0;
constexpr int64_t kFirstHeld = 10;
constexpr int64_t kSecondHeld = 20;
constexpr int64_t kFirstReady = 99;
constexpr int64_t kSecondArrived = 100;
constexpr int64_t kSecondResults = 110;

char ByteAt(platform::DosFile& f, int64_t at) {
  char c = 0;
  size_t got = 0;
  if (f.ReadAt(at, &c, 1, &got) != io::kOk || got != 1) return 0;
  return c;
}

void Put(platform::DosFile& f, int64_t at, char c) {
  f.WriteAt(at, &c, 1);
  f.Flush();
}

// Polls until pred holds or seconds have passed.
template <class Pred>
bool WaitFor(Pred pred, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool Report(const char* property, bool pass) {
  std::printf("%-14s %s\n", property, pass ? "pass" : "FAIL");
  return pass;
}

// The other party's lock of byte at: seen, and a write into it refused.
bool CheckOthersLock(platform::DosFile& f, int64_t at, char results[2]) {
  const bool seen = f.LockByte(at) == io::kAccessDenied;
  if (!seen) f.UnlockByte(at);
  const char c = 'x';
  const bool refused = f.WriteAt(at, &c, 1) != io::kOk;
  results[0] = seen ? 'P' : 'F';
  results[1] = refused ? 'P' : 'F';
  return seen && refused;
}

}  // namespace

int LockTestCommand(std::string_view folderUtf8, int waitSeconds) {
  std::error_code ec;
  const std::filesystem::path host =
      std::filesystem::absolute(std::string(folderUtf8), ec).lexically_normal();
  if (ec || !std::filesystem::is_directory(host, ec)) {
    std::fprintf(stderr, "isam: %s: not a folder\n", std::string(folderUtf8).c_str());
    return 1;
  }
  std::string dos;
  if (!platform::DosPathOfHost(host.string(), dos)) {
    std::fprintf(stderr, "isam: %s: no drive holds this path\n", std::string(folderUtf8).c_str());
    return 1;
  }
  if (dos.empty() || dos.back() != '\\') dos += '\\';
  const platform::LocalLockMount mount = platform::LocksStayLocal(host.string());
  if (!mount.Option.empty()) {
    std::printf("warning: %s is mounted with \"%s\": locks stay on this machine, and stations "
                "on other machines can overwrite each other's changes\n",
                mount.MountPoint.c_str(), mount.Option.c_str());
  }
  const std::string scratch = dos + "LOCKTEST.TMP";
  const std::string scratch2 = dos + "LOCKTES2.TMP";
  platform::DosFile f;
  if (platform::OpenFile(scratch, platform::Access::ReadWrite, platform::Share::DenyNone,
                         platform::Disposition::OpenAlways, f) != io::kOk) {
    std::fprintf(stderr, "isam: %s: the scratch file cannot be opened\n",
                 platform::Cp852ToUtf8(scratch).c_str());
    return 1;
  }
  if (f.LockByte(kRoleByte) == io::kOk) {
    // The first party.
    const std::string clear(32, '\0');
    f.WriteAt(kFirstReady, clear.data(), clear.size());
    platform::DosFile held;
    if (f.LockByte(kFirstHeld) != io::kOk ||
        platform::OpenFile(scratch2, platform::Access::Read, platform::Share::DenyWrite,
                           platform::Disposition::OpenAlways, held) != io::kOk) {
      std::fprintf(stderr, "isam: the locks of the scratch files cannot be taken\n");
      return 1;
    }
    Put(f, kFirstReady, 'A');
    std::printf("waiting for the second party (isam locktest on the other workstation) ...\n");
    std::fflush(stdout);
    if (!WaitFor([&] { return ByteAt(f, kSecondArrived) == 'B'; }, waitSeconds)) {
      Put(f, kFirstReady, 0);
      std::fprintf(stderr, "isam: no second party came within %d seconds\n", waitSeconds);
      return 1;
    }
    char mine[2];
    CheckOthersLock(f, kSecondHeld, mine);
    char theirs[3] = {ByteAt(f, kSecondResults), ByteAt(f, kSecondResults + 1),
                      ByteAt(f, kSecondResults + 2)};
    bool all = true;
    all &= Report("lock seen", mine[0] == 'P' && theirs[0] == 'P');
    all &= Report("write refused", mine[1] == 'P' && theirs[1] == 'P');
    all &= Report("share mode", theirs[2] == 'P');
    std::printf("%-14s %s\n", "lock released", "checked by the second party");
    std::fflush(stdout);
    // Ends holding everything: the second party sees whether the locks go.
    std::_Exit(all ? 0 : 1);
  }
  // The second party.
  if (!WaitFor([&] { return ByteAt(f, kFirstReady) == 'A'; }, waitSeconds)) {
    std::fprintf(stderr, "isam: another isam locktest holds the scratch file but is not ready\n");
    return 1;
  }
  if (f.LockByte(kSecondHeld) != io::kOk) {
    std::fprintf(stderr, "isam: a third party is running isam locktest here\n");
    return 1;
  }
  char results[3];
  CheckOthersLock(f, kFirstHeld, results);
  platform::DosFile writer;
  const bool shareRefused =
      platform::OpenFile(scratch2, platform::Access::ReadWrite, platform::Share::DenyNone,
                         platform::Disposition::OpenExisting, writer) == io::kAccessDenied;
  if (writer.IsOpen()) writer.Close();
  results[2] = shareRefused ? 'P' : 'F';
  f.WriteAt(kSecondResults, results, 3);
  Put(f, kSecondArrived, 'B');
  bool all = true;
  all &= Report("lock seen", results[0] == 'P');
  all &= Report("write refused", results[1] == 'P');
  all &= Report("share mode", results[2] == 'P');
  // The first party ends its process now: its lock must go with it.
  const bool released = WaitFor(
      [&] {
        if (f.LockByte(kFirstHeld) != io::kOk) return false;
        f.UnlockByte(kFirstHeld);
        return true;
      },
      waitSeconds);
  all &= Report("lock released", released);
  f.Close();
  platform::DeleteFile(scratch2);
  platform::DeleteFile(scratch);
  return all ? 0 : 1;
}
