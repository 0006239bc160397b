/*
 * Keeps a table of 26 drive letters mapped to host folders, with a current folder per drive, in
 * module state that is built on first use; the entry points that read it call EnsureReady first.
 * ParseDosPath turns DOS path bytes into checked UTF-8 names, and ResolveParsed walks those names
 * down from the drive's host root, matching each one against the host's entries. DriveHolding
 * works the other way, from a host path to the deepest drive that holds it; the working folder
 * setup and DosPathOfHost both use it. ChangeFolder runs chdir and records the names it found,
 * which keeps the process's working folder equal to the current drive's folder.
 */
#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/cp852.h"
#include "platform/dos_path_internal.h"

namespace platform {
namespace {

// Folder holds the host names exactly as they are on disk, and an empty Folder means the root.
// RealRoot lets a host path whose links have already been resolved still map back to its drive.
struct Drive {
  bool Present = false;
  std::string Root;      // normalized absolute host folder
  std::string RealRoot;  // the same with links resolved (when it exists)
  std::string Label;
  std::vector<std::string> Folder;  // current folder: host names below root
};

// Drives is indexed 0..25 for A..Z. Current is always an upper-case letter of a present drive, and
// Ready guards the one-time setup.
struct State {
  bool Ready = false;
  std::array<Drive, 26> Drives;
  char Current = 'C';
};

// A function-local static, so the state exists on first call whatever the order of static
// initialization. Every function in this file shares it.
State& S() {
  static State s;
  return s;
}

// 0 stands for "no letter"; callers treat it as a bad or missing drive.
char UpperLetter(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  return (c >= 'A' && c <= 'Z') ? c : 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Host folder names of an absolute path, lexically ("." dropped, ".." taken
// back, never above "/").
std::vector<std::string> HostParts(std::string_view path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  // Running to pos == size also takes the piece after the last "/". For example, "/a/./b/../c//"
  // gives {"a","c"}, and "/../x" gives {"x"}.
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view p = path.substr(pos, end - pos);
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!p.empty() && p != ".") {
      parts.emplace_back(p);
    }
    pos = end + 1;
  }
  return parts;
}

// Together with HostParts this normalizes a path lexically: JoinHost(HostParts("/srv//d/")) is
// "/srv/d".
std::string JoinHost(const std::vector<std::string>& parts) {
  if (parts.empty()) return "/";
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out;
}

std::string RealPathOf(const std::string& path) {
  char buf[PATH_MAX];
  // Empty when the folder cannot be resolved (for example, when it is missing); DriveHolding skips
  // empty roots.
  if (realpath(path.c_str(), buf) == nullptr) return {};
  return buf;
}

// The names of path below root when root holds it (component-wise), with
// length the number of root's own names; false otherwise.
bool Below(const std::vector<std::string>& root, const std::vector<std::string>& path,
           std::vector<std::string>& rest) {
  if (root.size() > path.size()) return false;
  for (size_t i = 0; i < root.size(); ++i)
    if (root[i] != path[i]) return false;
  // The comparison is by whole names, so "/srv/ko" does not hold "/srv/konyv/a". For root
  // {srv,konyv} and path {srv,konyv,a}, rest is {a}.
  rest.assign(path.begin() + static_cast<long>(root.size()), path.end());
  return true;
}

// The drive whose folder holds the host path, deepest first; 0 when none.
char DriveHolding(const std::string& hostPath, std::vector<std::string>& rest) {
  const auto parts = HostParts(hostPath);
  char best = 0;
  size_t bestDepth = 0;
  for (int i = 0; i < 26; ++i) {
    const Drive& d = S().Drives[i];
    if (!d.Present) continue;
    for (const std::string* root : {&d.Root, &d.RealRoot}) {
      if (root->empty()) continue;
      auto rootParts = HostParts(*root);
      std::vector<std::string> r;
      // Deeper roots win, so with C: at "/" (depth 0) and D: at /srv/konyv (depth 2), a file under
      // /srv/konyv maps to D:. On equal depth the first root seen keeps the win, and rest changes
      // only on a win.
      if (Below(rootParts, parts, r) && (best == 0 || rootParts.size() > bestDepth)) {
        best = static_cast<char>('A' + i);
        bestDepth = rootParts.size();
        rest = std::move(r);
      }
    }
  }
  return best;
}

// Makes the drive holding the working folder current there. A working folder
// outside every drive moves to the root of C:.
void TakeWorkingFolder() {
  State& s = S();
  char buf[PATH_MAX];
  std::vector<std::string> rest;
  // A failing getcwd counts the same as a working folder outside every drive.
  char d = getcwd(buf, sizeof buf) ? DriveHolding(buf, rest) : 0;
  if (d == 0) {
    d = 'C';
    rest.clear();
    // Moves the process to C:'s root so the working folder agrees with C:'s recorded folder, which
    // is empty.
    if (chdir(s.Drives['C' - 'A'].Root.c_str()) != 0) {
      // Nothing better to do: the folder state still names C:'s root.
    }
  }
  s.Current = d;
  // The other drives keep their Folder; right after BuildTable every Folder is empty, so they
  // stand at their roots.
  s.Drives[d - 'A'].Folder = std::move(rest);
}

bool BuildTable(const std::vector<DriveMapping>& entries, std::array<Drive, 26>& out) {
  // Every drive starts absent except C: at "/". A later entry for C: replaces that root.
  for (auto& d : out) d = Drive{};
  out['C' - 'A'].Present = true;
  out['C' - 'A'].Root = "/";
  // The given entries come first and DRIVES after, so for the same letter the environment's
  // mapping is the one left in place.
  std::vector<DriveMapping> all = entries;
  if (const char* env = getenv("DRIVES")) {
    std::vector<DriveMapping> fromEnv;
    ParseDriveList(env, fromEnv);  // a bad entry ends the list; the rest stands
    all.insert(all.end(), fromEnv.begin(), fromEnv.end());
  }
  for (size_t i = 0; i < all.size(); ++i) {
    const DriveMapping& m = all[i];
    const char letter = UpperLetter(m.Letter);
    if (letter == 0 || m.HostRoot.empty() || m.HostRoot[0] != '/') {
      // A bad given entry fails the whole build, while a bad entry from DRIVES is only skipped.
      // With no given entries this never fails.
      if (i < entries.size()) return false;
      continue;
    }
    Drive& d = out[letter - 'A'];
    d.Present = true;
    // Lexical normalization: "/media/usb/" and "/media/x/../usb" both become "/media/usb".
    d.Root = JoinHost(HostParts(m.HostRoot));
    d.Label = m.Label;
  }
  // Roots are resolved only after every override has been applied, so each present drive is
  // resolved once.
  for (auto& d : out)
    if (d.Present) d.RealRoot = RealPathOf(d.Root);
  return true;
}

void EnsureReady() {
  State& s = S();
  if (s.Ready) return;
  // Ready is set before the build. BuildTable and TakeWorkingFolder never call EnsureReady, so no
  // setup runs twice.
  s.Ready = true;
  BuildTable({}, s.Drives);
  TakeWorkingFolder();
}

std::string JoinUnder(const std::string& dir, const std::string& name) {
  // Keeps a name under the root from starting with "//".
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// The name under which dir holds name: the name itself when the host has
// it, else the one entry equal ignoring case (the first in byte order when
// several are). Empty when there is none.
std::string LookUp(const std::string& dir, const std::string& name) {
  struct stat st;
  // lstat lets a dangling link still count as present under its exact name. Otherwise, for
  // "vevo.dat" in a folder holding "Vevo.dat" and "VEVO.DAT", the smaller in byte order,
  // "VEVO.DAT", is returned.
  if (lstat(JoinUnder(dir, name).c_str(), &st) == 0) return name;
  DIR* h = opendir(dir.c_str());
  if (!h) return {};
  std::string found;
  while (dirent* e = readdir(h)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    if (SameNameIgnoringCase(n, name) && (found.empty() || n < found)) found = n;
  }
  closedir(h);
  return found;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a folder counts as a folder.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

namespace detail {

IoCode ParseDosPath(DosName in, bool lastIsPattern, ParsedPath& out) {
  EnsureReady();
  out = ParsedPath{};
  std::string_view text = in.Text;
  if (text.empty()) return io::kPathNotFound;
  out.Drive = S().Current;
  // "d:X" gives drive 'D'. A non-letter before ":" (as in "1:X") is a bad name, not an unknown
  // drive.
  if (text.size() >= 2 && text[1] == ':') {
    out.Drive = UpperLetter(text[0]);
    out.DriveGiven = true;
    if (out.Drive == 0) return io::kInvalidName;
    text.remove_prefix(2);
  } else if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
    return io::kPathNotFound;  // a network name (\\server\share) has no drive here
  }
  // Checked after the drive prefix is removed: "C:DATA" starts from C:'s current folder, while
  // "C:\DATA" starts from its root.
  out.Absolute = !text.empty() && IsSeparator(text[0]);

  // The names, as UTF-8; ".." kept as a step up.
  std::vector<std::string> names;
  size_t pos = 0;
  // A trailing separator leaves an empty final piece. That piece is skipped, so after "DIR\" no
  // name counts as the pattern.
  while (pos <= text.size()) {
    size_t end = pos;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    std::string_view raw = text.substr(pos, end - pos);
    const bool last = end >= text.size();
    pos = end + 1;
    if (raw.empty() || raw == ".") continue;
    if (raw == "..") {
      names.emplace_back("..");
      continue;
    }
    const bool pattern = last && lastIsPattern;
    // Bytes are checked in the code page of the input and before trimming, so a trailing control
    // byte is refused rather than kept.
    for (unsigned char b : raw) {
      char32_t c = NameByteToUnicode(b, in.Code);
      if (!ValidNameChar(c) && !(pattern && (c == U'*' || c == U'?')))
        return io::kInvalidName;
    }
    if (!pattern) {
      // Windows drops trailing dots and blanks of every name.
      while (!raw.empty() && (raw.back() == '.' || raw.back() == ' ')) raw.remove_suffix(1);
      if (raw.empty()) continue;
    }
    if (pattern) {
      out.Pattern = NameToUtf8(raw, in.Code);
      out.HasPattern = true;
    } else {
      names.push_back(NameToUtf8(raw, in.Code));
    }
  }
  // Names never include the pattern, which travels separately in out.Pattern.
  out.Names = std::move(names);
  return io::kOk;
}

IoCode ResolveParsed(const ParsedPath& in, HostPath& out) {
  State& s = S();
  out = HostPath{};
  // ResolveParsed itself does not set the module up; it relies on ParseDosPath having run first.
  if (in.Drive < 'A' || in.Drive > 'Z' || !s.Drives[in.Drive - 'A'].Present)
    return io::kPathNotFound;
  const Drive& d = s.Drives[in.Drive - 'A'];
  out.Drive = in.Drive;

  std::vector<std::string> logical;
  // With Folder {DATA} and names {"..","..","PRG"}, logical becomes {PRG}, since the second ".."
  // stays at the root.
  if (!in.Absolute) logical = d.Folder;
  for (const auto& n : in.Names) {
    if (n == "..") {
      if (!logical.empty()) logical.pop_back();  // never above the root
    } else {
      logical.push_back(n);
    }
  }

  // Refuses a missing root only after the names are known, so a bad name still gives kInvalidName
  // first.
  if (!IsFolder(d.Root)) return io::kDriveNotReady;
  out.Path = d.Root;
  bool folderOk = true, exists = true;
  // Once a folder on the way is missing or not a folder, the later names are neither looked up nor
  // changed. For C:\DATA\NEW\X with NEW missing, both FolderExists and Exists end false, and X
  // keeps its given case.
  for (size_t i = 0; i < logical.size(); ++i) {
    std::string name = logical[i];
    if (folderOk) {
      std::string actual = LookUp(out.Path, name);
      exists = !actual.empty();
      if (exists) name = std::move(actual);
    }
    out.Path = JoinUnder(out.Path, name);
    out.Parts.push_back(std::move(name));
    if (i + 1 < logical.size()) folderOk = folderOk && exists && IsFolder(out.Path);
  }
  out.FolderExists = folderOk;
  out.Exists = folderOk && exists;
  return io::kOk;
}

std::vector<std::string> CurrentHostFolders(bool allDrives) {
  EnsureReady();
  std::vector<std::string> out;
  for (int i = 0; i < 26; ++i) {
    const Drive& d = S().Drives[i];
    if (!d.Present || (!allDrives && S().Current != 'A' + i)) continue;
    std::string p = d.Root;
    // The paths are joined from the recorded names and never checked on the host.
    for (const auto& n : d.Folder) p = JoinUnder(p, n);
    out.push_back(std::move(p));
  }
  return out;
}

bool HostPathWithin(const std::string& path, const std::string& folder) {
  std::vector<std::string> rest;
  // Purely lexical: links are not resolved, so a linked path counts as within a folder only when
  // the names match.
  return Below(HostParts(folder), HostParts(path), rest);
}

}  // namespace detail

bool ParseDriveList(std::string_view text, std::vector<DriveMapping>& out) {
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view entry = text.substr(pos, end - pos);
    pos = end + 1;
    while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
    while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
    if (entry.empty()) continue;
    DriveMapping m;
    m.Letter = UpperLetter(entry[0]);
    if (m.Letter == 0 || entry.size() < 3 || entry[1] != '=' || entry[2] != '/') return false;
    entry.remove_prefix(2);
    // The label starts after the first "|", so the folder part itself can never hold a "|".
    if (size_t bar = entry.find('|'); bar != std::string_view::npos) {
      m.Label = std::string(entry.substr(bar + 1));
      entry = entry.substr(0, bar);
    }
    m.HostRoot = std::string(entry);
    out.push_back(std::move(m));
  }
  return true;
}

bool SetDriveTable(const std::vector<DriveMapping>& entries) {
  EnsureReady();
  // The table is built aside first, so a failure leaves the drives and current folders unchanged.
  std::array<Drive, 26> table;
  if (!BuildTable(entries, table)) return false;
  S().Drives = std::move(table);
  TakeWorkingFolder();
  return true;
}

std::vector<DriveMapping> DriveTable() {
  EnsureReady();
  std::vector<DriveMapping> out;
  for (int i = 0; i < 26; ++i) {
    const Drive& d = S().Drives[i];
    if (d.Present) out.push_back({static_cast<char>('A' + i), d.Root, d.Label});
  }
  return out;
}

std::string DriveLetters() {
  EnsureReady();
  std::string out;
  for (int i = 0; i < 26; ++i)
    if (S().Drives[i].Present) out += static_cast<char>('A' + i);
  return out;
}

bool DrivePresent(char letter) {
  EnsureReady();
  const char l = UpperLetter(letter);
  return l != 0 && S().Drives[l - 'A'].Present;
}

void ResetDosNamespace() {
  // The fresh State clears Ready, so EnsureReady builds everything again from DRIVES alone.
  S() = State{};
  EnsureReady();
}

char CurrentDrive() {
  EnsureReady();
  return S().Current;
}

std::string CurrentFolder(char letter, NameCode code) {
  EnsureReady();
  const char l = letter == 0 ? S().Current : UpperLetter(letter);
  if (l == 0 || !S().Drives[l - 'A'].Present) return {};
  std::string out{l, ':', '\\'};
  const auto& folder = S().Drives[l - 'A'].Folder;
  for (size_t i = 0; i < folder.size(); ++i) {
    if (i) out += '\\';
    // Lossy conversion: a character the code page lacks shows as "?", so the result may not
    // resolve back.
    out += Utf8ToName(folder[i], code);
  }
  return out;
}

IoCode ChangeFolder(DosName path) {
  detail::ParsedPath parsed;
  if (IoCode rc = detail::ParseDosPath(path, false, parsed)) return rc;
  // Gives the unknown-drive code, where ResolveParsed would give "path not found". "X:" alone has
  // no names and is relative, so it resolves to X's recorded folder.
  if (!DrivePresent(parsed.Drive)) return io::kInvalidDrive;
  HostPath hp;
  if (IoCode rc = detail::ResolveParsed(parsed, hp)) return rc;
  if (!hp.Exists || !IsFolder(hp.Path)) return io::kPathNotFound;
  // chdir runs before the state changes, so a refusal leaves both the process and the table as
  // they were. The previous drive keeps its own folder.
  if (chdir(hp.Path.c_str()) != 0) return IoCodeFromErrno(errno);
  State& s = S();
  s.Current = hp.Drive;
  s.Drives[hp.Drive - 'A'].Folder = std::move(hp.Parts);
  return io::kOk;
}

IoCode ResolvePath(DosName path, HostPath& out) {
  detail::ParsedPath parsed;
  if (IoCode rc = detail::ParseDosPath(path, false, parsed)) {
    out = HostPath{};
    return rc;
  }
  return detail::ResolveParsed(parsed, out);
}

// The drive comes from a lexical match. Each name is refused when it ends in a dot or blank, is
// not valid UTF-8, holds a character no name may hold, or has a character the code page lacks.
bool DosPathOfHost(std::string_view hostPath, std::string& dosPath, NameCode code) {
  EnsureReady();
  if (hostPath.empty() || hostPath[0] != '/') return false;
  std::vector<std::string> rest;
  const char d = DriveHolding(std::string(hostPath), rest);
  if (d == 0) return false;
  std::string out{d, ':', '\\'};
  for (size_t i = 0; i < rest.size(); ++i) {
    const std::string& n = rest[i];
    if (n.back() == '.' || n.back() == ' ') return false;  // resolution would drop them
    size_t pos = 0;
    while (pos < n.size()) {
      char32_t c = 0;
      int len = DecodeUtf8(n, pos, c);
      if (len <= 0 || !ValidNameChar(c)) return false;
      pos += static_cast<size_t>(len);
    }
    bool exact = false;
    std::string name = Utf8ToName(n, code, &exact);
    if (!exact) return false;
    if (i) out += '\\';
    out += name;
  }
  dosPath = std::move(out);
  return true;
}

std::string ProgramFile(const char* argv0) {
  auto isProgram = [](const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  };
  std::string host;
  std::string_view name = argv0 ? argv0 : "";
  if (name.find('/') != std::string_view::npos) {
    std::string abs(name);
    if (name[0] != '/') {
      char buf[PATH_MAX];
      if (getcwd(buf, sizeof buf)) abs = std::string(buf) + "/" + abs;
    }
    abs = JoinHost(HostParts(abs));
    // Accepted only when it is a regular file. Names taken from the PATH search must also be
    // executable.
    if (abs[0] == '/' && isProgram(abs)) host = abs;
  } else if (!name.empty()) {
    const char* env = getenv("PATH");
    std::string_view list = env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t pos = 0;
    while (host.empty() && pos <= list.size()) {
      size_t end = list.find(':', pos);
      if (end == std::string_view::npos) end = list.size();
      std::string dir(list.substr(pos, end - pos));
      pos = end + 1;
      // An empty PATH entry means the working folder. A candidate that cannot be made absolute,
      // because getcwd fails, is skipped.
      if (dir.empty()) dir = ".";
      std::string candidate = dir + "/" + std::string(name);
      if (isProgram(candidate) && access(candidate.c_str(), X_OK) == 0) {
        if (candidate[0] != '/') {
          char buf[PATH_MAX];
          if (!getcwd(buf, sizeof buf)) continue;
          candidate = std::string(buf) + "/" + candidate;
        }
        host = JoinHost(HostParts(candidate));
      }
    }
  }
  std::string dos;
  if (!host.empty() && DosPathOfHost(host, dos)) return dos;
  char buf[PATH_MAX];
  // readlink writes no terminating byte, so only n bytes are used.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0 && DosPathOfHost(std::string_view(buf, static_cast<size_t>(n)), dos)) return dos;
  return {};
}

}  // namespace platform
