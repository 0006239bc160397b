/*
 * Reads fstab and the mount table from paths chosen on every call: a MountConfig field first, then
 * an environment variable, then a default. Mount points are octal-decoded and normalized, so table
 * entries and caller folders compare as plain strings. The deepest mount above a folder is found
 * by matching whole path parts. Mounting forks the mount command away from the terminal and polls
 * it until it ends or times out. The virtual file system test asks statfs for the type and falls
 * back to the mount table only for tmpfs.
 */
#include "platform/mounts.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/dos_path.h"

namespace platform {
namespace {

// Set by SetMountConfig; its empty fields fall back to the variables and defaults in Setting.
MountConfig config;

// An explicit setting wins, and an unset or empty variable counts as absent, so DRIVES_FSTAB=
// still gives the fallback.
std::string Setting(const std::string& set, const char* variable, const char* fallback) {
  if (!set.empty()) return set;
  if (const char* v = getenv(variable); v != nullptr && *v != '\0') return v;
  return fallback;
}

std::string FstabPath() { return Setting(config.Fstab, "DRIVES_FSTAB", "/etc/fstab"); }
std::string MountTablePath() {
  return Setting(config.MountTable, "DRIVES_MOUNTINFO", "/proc/self/mountinfo");
}
std::string MountCommand() { return Setting(config.MountCommand, "DRIVES_MOUNT", "mount"); }

// fstab and mountinfo write blanks, tabs, newlines and backslashes of a
// field as three octal digits after a backslash ("\040").
std::string DecodeOctal(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() &&
        field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
        field[i + 3] >= '0' && field[i + 3] <= '7') {
      // The first digit is at most 3, so the value fits a byte: \040 gives 0*64 + 4*8 + 0 = 32, a
      // blank. A backslash without three such digits after it is copied as it is.
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// A host folder without "." and "..", repeated or trailing "/".
std::string NormalFolder(std::string_view path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  // The <= also visits the part after the last slash, and empty parts are skipped. For example,
  // "/a//b/./../c/" gives "/a/c", ".." never climbs above "/", and a relative "a/b" comes out as
  // "/a/b".
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view p = path.substr(pos, end - pos);
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!p.empty() && p != ".") {
      parts.emplace_back(p);
    }
    pos = end + 1;
  }
  if (parts.empty()) return "/";
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out;
}

// Splits on any whitespace, so blanks inside a field must arrive octal-escaped.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string f;
  while (in >> f) out.push_back(f);
  return out;
}

// Mount point and type of every line of the mount table.
struct Mounted {
  std::string MountPoint;
  std::string Type;
  std::string Options;  // the mount's options, a comma, the file system's own
};

std::vector<Mounted> MountTable() {
  std::vector<Mounted> out;
  std::ifstream in(MountTablePath());
  std::string line;
  while (std::getline(in, line)) {
    // ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER
    const auto f = Fields(line);
    if (f.size() < 5) continue;
    Mounted m;
    m.MountPoint = NormalFolder(DecodeOctal(f[4]));
    // The number of optional fields varies, so the type is found after the "-" separator. A line
    // without one keeps an empty Type and Options.
    for (size_t i = 6; i + 1 < f.size(); ++i)
      if (f[i] == "-") {
        m.Type = f[i + 1];
        // The super options, three fields after "-", are appended only when that field exists.
        m.Options = f[5] + (i + 3 < f.size() ? "," + f[i + 3] : "");
        break;
      }
    out.push_back(std::move(m));
  }
  return out;
}

// Used only when statfs reports tmpfs, to tell a virtual mount apart by the mount table's type
// name.
bool IsVirtualType(std::string_view type) {
  static constexpr std::array<std::string_view, 21> kTypes = {
      "proc",    "sysfs",    "devtmpfs", "devpts",      "cgroup",   "cgroup2",   "debugfs",
      "tracefs", "securityfs", "pstore", "bpf",         "configfs", "efivarfs",  "mqueue",
      "hugetlbfs", "autofs", "binfmt_misc", "fusectl",  "selinuxfs", "nsfs",     "rpc_pipefs"};
  for (auto t : kTypes)
    if (t == type) return true;
  return false;
}

// Matches whole path parts: "/mnt/share" holds "/mnt/share" and "/mnt/share/x" but not
// "/mnt/share2", and "/" holds every path.
bool Within(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

void SetMountConfig(const MountConfig& c) { config = c; }

bool IsNetworkFsType(std::string_view type) {
  static constexpr std::array<std::string_view, 12> kTypes = {
      "nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "ceph", "afs", "glusterfs", "davfs",
      "fuse.sshfs", "fuse.rclone"};
  for (auto t : kTypes)
    if (t == type) return true;
  // Other fuse.* types count only when the name contains ssh, smb, nfs or dav, so "fuse.mysmb" is
  // one.
  return type.rfind("fuse.", 0) == 0 &&
         (type.find("ssh") != std::string_view::npos || type.find("smb") != std::string_view::npos ||
          type.find("nfs") != std::string_view::npos || type.find("dav") != std::string_view::npos);
}

std::vector<NetworkMount> FstabNetworkMounts() {
  std::vector<NetworkMount> out;
  std::ifstream in(FstabPath());
  std::string line;
  while (std::getline(in, line)) {
    const size_t hash = line.find('#');
    // Everything from the first "#" on is dropped, for whole-line and trailing comments alike.
    if (hash != std::string::npos) line.resize(hash);
    const auto f = Fields(line);
    if (f.size() < 3 || !IsNetworkFsType(f[2])) continue;
    NetworkMount m;
    m.Source = DecodeOctal(f[0]);
    m.MountPoint = DecodeOctal(f[1]);
    if (m.MountPoint.empty() || m.MountPoint[0] != '/') continue;
    m.MountPoint = NormalFolder(m.MountPoint);
    m.Type = f[2];
    out.push_back(std::move(m));
  }
  return out;
}

std::string WindowsRemoteName(std::string_view source) {
  std::string s(source);
  if (s.empty()) return {};
  // "//server/share" loses its leading slashes; otherwise the first colon splits host from path,
  // so "server:/export/home" becomes "server/export/home" and then "\\server\export\home".
  if (s.rfind("//", 0) == 0) {
    s.erase(0, 2);
  } else if (const size_t colon = s.find(':'); colon != std::string::npos) {
    // "server:/export" (NFS, sshfs "user@host:path"): the host, then the path.
    std::string path = s.substr(colon + 1);
    while (!path.empty() && path[0] == '/') path.erase(0, 1);
    s = s.substr(0, colon) + (path.empty() ? "" : "/" + path);
  }
  while (!s.empty() && s.back() == '/') s.pop_back();
  for (char& c : s)
    if (c == '/') c = '\\';
  return "\\\\" + s;
}

bool IsMountedNow(std::string_view hostFolder) {
  const std::string folder = NormalFolder(hostFolder);
  for (const auto& m : MountTable())
    if (m.MountPoint == folder) return true;
  return false;
}

bool MountFolder(std::string_view hostFolder, int timeoutSeconds) {
  const std::string command = MountCommand();
  const std::string folder(hostFolder);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The child must neither draw on the screen nor wait for a password.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    setsid();  // no controlling terminal to ask on
    execlp(command.c_str(), command.c_str(), folder.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // Polls every 50 ms, and waited counts the milliseconds slept, so a timeout of 30 allows about
  // 600 polls before the child is killed.
  for (long waited = 0;; waited += 50) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0) return false;
    if (waited >= timeoutSeconds * 1000L) {
      kill(pid, SIGKILL);
      // Reaps the killed child so it does not linger as a zombie.
      waitpid(pid, &status, 0);
      return false;
    }
    usleep(50 * 1000);
  }
  // Only a normal exit with status 0 counts; a signal, or 127 from a failed exec, gives false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool OnVirtualFileSystem(std::string_view hostFolder) {
  const std::string folder = NormalFolder(hostFolder);
  for (const char* special : {"/proc", "/sys", "/dev"})
    if (Within(folder, special)) return true;
  struct statfs fs;
  if (statfs(folder.c_str(), &fs) != 0) return true;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9FA0UL:      // proc
    case 0x62656572UL:  // sysfs
    case 0x1CD1UL:      // devpts
    case 0x27E0EBUL:    // cgroup
    case 0x63677270UL:  // cgroup2
    case 0x64626720UL:  // debugfs
    case 0x74726163UL:  // tracefs
    case 0x73636673UL:  // securityfs
    case 0x6165676CUL:  // pstore
    case 0xCAFE4A11UL:  // bpf
    case 0x62656570UL:  // configfs
    case 0xDE5E81E4UL:  // efivarfs
    case 0x19800202UL:  // mqueue
    case 0x958458F6UL:  // hugetlbfs
    case 0x0187UL:      // autofs
    case 0x42494E4DUL:  // binfmt_misc
    case 0x65735543UL:  // fusectl
    case 0xF97CFF8CUL:  // selinuxfs
    case 0x6E736673UL:  // nsfs
      return true;
    case 0x01021994UL: {  // tmpfs, which devtmpfs also reports: ask the mount table
      std::string best;
      std::string type;
      for (const auto& m : MountTable())
        if (Within(folder, m.MountPoint) && m.MountPoint.size() >= best.size()) {
          best = m.MountPoint;
          type = m.Type;
        }
      // With no mount holding the folder, type stays empty, which is not virtual.
      return IsVirtualType(type);
    }
    default:
      return false;
  }
}

LocalLockMount LocksStayLocal(std::string_view hostFolder) {
  const std::string folder = NormalFolder(std::string(hostFolder));
  const Mounted* best = nullptr;
  // Kept in a local so that best can point into it.
  const std::vector<Mounted> table = MountTable();
  for (const auto& m : table)
    if (Within(folder, m.MountPoint) && (!best || m.MountPoint.size() >= best->MountPoint.size()))
      best = &m;
  LocalLockMount out;
  if (!best) return out;
  out.MountPoint = best->MountPoint;
  out.Type = best->Type;
  const bool nfs = best->Type == "nfs" || best->Type == "nfs4";
  const bool smb = best->Type == "cifs" || best->Type == "smb3" || best->Type == "smbfs";
  std::string_view rest = best->Options;
  // Walks the comma-separated options and stops at the first one that keeps locks local; the
  // options tested depend on whether the type is NFS or SMB.
  while (!rest.empty() && out.Option.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view option = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    if ((nfs && (option == "nolock" || option == "local_lock=all" ||
                 option == "local_lock=posix")) ||
        (smb && (option == "nobrl" || option == "locallease")))
      out.Option = option;
  }
  // These FUSE file systems keep POSIX locks in the local kernel.
  if (out.Option.empty() && best->Type.starts_with("fuse.") && IsNetworkFsType(best->Type))
    out.Option = best->Type;
  return out;
}

bool DosFolderOnVirtualFileSystem(DosName path) {
  HostPath hp;
  // A DOS path that does not resolve, or names nothing, gives false, whereas a host folder that
  // cannot be examined counts as virtual.
  if (ResolvePath(path, hp) != io::kOk || !hp.Exists) return false;
  return OnVirtualFileSystem(hp.Path);
}

}  // namespace platform
