/*
 * Keeps keys and values in one text file per root, read and rewritten line by line.
 * RegistryDocument::Parse turns the bytes into Line records with ParseLine, and Reindex gives each
 * line the key of the block it sits in. Find, KeyExists, CreateKey and Set work on that vector,
 * and Serialize writes back each line's kept text. RegistryKey reads go through LoadStore and take
 * no lock; writes go through ChangeStore, which locks, reloads, runs a change callback and
 * replaces the file by rename. Every edit of lines_ must be followed by Reindex, or the Key and
 * InKey fields of later lines go stale.
 */
#include "platform/registry.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/cp852.h"

namespace platform {

namespace {

// --- Texts of the file --------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A carriage return is stripped only at the end, so a CRLF line still compares as empty or ends in
// ']': " [A]\r" gives "[A]".
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Only A..Z are folded. Code page 852 letters above 0x7F are compared as they are, so an accented
// capital and its small letter stay different.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// Gives 0..15 for a hexadecimal digit of either case, or -1 so that callers can reject the
// character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends the code page 852 byte of the UTF-8 character at pos and returns the
// number of bytes it took. A character the code page lacks, and a byte that is
// not UTF-8, give "?" (the file may have been edited in another encoding).
size_t AppendDecoded(std::string_view s, size_t pos, std::string& out) {
  char32_t c = 0;
  const int n = DecodeUtf8(s, pos, c);
  // A byte that does not decode still advances by one, so the loops in DecodePlain and ParseQuoted
  // always move forward.
  if (n <= 0) {
    out.push_back('?');
    return 1;
  }
  const int b = UnicodeToCp852(c);
  out.push_back(b >= 0 ? static_cast<char>(b) : '?');
  return static_cast<size_t>(n);
}

std::string DecodePlain(std::string_view s) {
  std::string out;
  for (size_t pos = 0; pos < s.size();) pos += AppendDecoded(s, pos, out);
  return out;
}

// Bytes 0..31 and DEL; Encode writes these as \xHH inside quotes.
bool IsControlByte(unsigned char b) { return b < 0x20 || b == 0x7F; }

// Code page 852 text as UTF-8; control bytes, "\" and the quotation mark
// escaped when quoting.
std::string Encode(std::string_view cp852, bool quoted) {
  std::string out;
  for (char ch : cp852) {
    const auto b = static_cast<unsigned char>(ch);
    // Inside quotes, backslash and quotation mark are checked first, then control bytes. The
    // quoted byte 0x09 becomes "\x09", while Encode without quotes (CreateKey's key line) passes
    // it through unchanged.
    if (quoted && (ch == '\\' || ch == '"')) {
      out.push_back('\\');
      out.push_back(ch);
    } else if (quoted && IsControlByte(b)) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    } else if (b < 0x80) {
      out.push_back(ch);
    } else {
      // A high byte becomes its code point from the table, written as UTF-8.
      AppendUtf8(out, kCp852ToUnicode[b]);
    }
  }
  return out;
}

std::string Quoted(std::string_view cp852) { return "\"" + Encode(cp852, true) + "\""; }

// Reads a quoted text starting at s[pos] == '"'. On success pos is after the
// closing quotation mark. An unknown escape keeps its backslash, so that a
// hand-written "C:\DATA" still reads as written.
bool ParseQuoted(std::string_view s, size_t& pos, std::string& out) {
  // Steps over the opening quotation mark.
  ++pos;
  while (pos < s.size()) {
    const char c = s[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    // A backslash as the last character fails this test and is kept by AppendDecoded below.
    if (c == '\\' && pos + 1 < s.size()) {
      const char e = s[pos + 1];
      if (e == '\\' || e == '"') {
        out.push_back(e);
        pos += 2;
        continue;
      }
      // "\x0A" gives byte 10. The byte is stored as it is, not converted through the code page.
      if (e == 'x' && pos + 3 < s.size() && HexDigit(s[pos + 2]) >= 0 && HexDigit(s[pos + 3]) >= 0) {
        out.push_back(static_cast<char>(HexDigit(s[pos + 2]) * 16 + HexDigit(s[pos + 3])));
        pos += 4;
        continue;
      }
    }
    // Plain characters and unknown escapes: the backslash alone is appended here, and the letter
    // after it is read on the next pass.
    pos += AppendDecoded(s, pos, out);
  }
  // No closing quotation mark: ParseLine marks the line Damaged, and ParseData leaves the value
  // Unreadable.
  return false;
}

// Returns an Unreadable value unless the whole data is one quoted text or one dword.
RegistryValue ParseData(std::string_view data) {
  RegistryValue v;
  data = TrimBlanks(data);
  if (!data.empty() && data.front() == '"') {
    size_t pos = 0;
    std::string text;
    // Anything but blanks after the closing quote, as in "a"x, leaves the value Unreadable.
    if (ParseQuoted(data, pos, text) && TrimBlanks(data.substr(pos)).empty()) {
      v.Type = RegistryValue::ValueType::Text;
      v.Text = std::move(text);
    }
    return v;
  }
  // The size test needs at least one digit after "dword:", so "dword:" alone is Unreadable.
  if (data.size() > 6 && SameIgnoringAsciiCase(data.substr(0, 6), "dword:")) {
    const std::string_view digits = data.substr(6);
    // At most eight digits, so n stays within 32 bits: "dword:00120000" gives 0x120000.
    if (digits.size() > 8) return v;
    uint32_t n = 0;
    for (char c : digits) {
      const int d = HexDigit(c);
      if (d < 0) return v;
      n = n * 16 + static_cast<uint32_t>(d);
    }
    v.Type = RegistryValue::ValueType::Number;
    v.Number = n;
  }
  return v;
}

// Builds the whole "name=data" line. An empty name is written as @, and every other name is
// quoted.
std::string FormatValueLine(std::string_view name, const RegistryValue& v) {
  std::string line = name.empty() ? std::string("@") : Quoted(name);
  line += '=';
  if (v.Type == RegistryValue::ValueType::Number) {
    char buf[16];
    // Eight lowercase digits, zero padded: 255 gives dword:000000ff.
    std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(v.Number));
    line += buf;
  } else {
    line += Quoted(v.Text);
  }
  return line;
}

bool SameKey(std::string_view a, std::string_view b) { return SameIgnoringAsciiCase(a, b); }

// True when key is below parent (or is it).
bool KeyWithin(std::string_view key, std::string_view parent) {
  if (parent.empty()) return true;
  if (key.size() < parent.size()) return false;
  if (!SameIgnoringAsciiCase(key.substr(0, parent.size()), parent)) return false;
  return key.size() == parent.size() || key[parent.size()] == '\\';
}

}  // namespace

// Splits at backslashes, drops empty pieces and joins the rest with single backslashes: "\A\\B\"
// gives "A\B".
std::string NormaliseRegistryPath(std::string_view path) {
  std::string out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    // The last piece ends at the end of the text; start then becomes size + 1, which ends the
    // loop.
    if (end == std::string_view::npos) end = path.size();
    if (end > start) {
      if (!out.empty()) out.push_back('\\');
      out.append(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return out;
}

// --- The document -------------------------------------------------------------

RegistryDocument::Line RegistryDocument::ParseLine(std::string_view raw) {
  // Text keeps the raw line, so Serialize gives back unchanged lines byte for byte.
  Line line;
  line.Text = std::string(raw);
  const std::string_view t = TrimBlanks(raw);
  if (t.empty() || t.front() == ';' || t.front() == '#') return line;  // Other
  if (t.front() == '[') {
    const size_t close = t.rfind(']');
    // The ']' must be the last character, so "[A]x" and a lone "[" are Damaged.
    if (close == t.size() - 1 && close > 0) {
      // The path is decoded from UTF-8 with no escapes. "[\]" normalises to empty and is Damaged.
      line.Key = NormaliseRegistryPath(DecodePlain(t.substr(1, close - 1)));
      if (!line.Key.empty()) line.Kind = LineKind::Key;
      else line.Kind = LineKind::Damaged;
    } else {
      line.Kind = LineKind::Damaged;
    }
    return line;
  }
  // Damaged unless a name followed by '=' is found below.
  line.Kind = LineKind::Damaged;
  size_t pos = 0;
  std::string name;
  if (t.front() == '"') {
    if (!ParseQuoted(t, pos, name)) return line;
  } else if (t.front() == '@') {
    pos = 1;
  } else {
    // An unquoted name runs to the first '=': FaceName="Arial" gives the name FaceName, with pos
    // on the '='.
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return line;
    name = DecodePlain(TrimBlanks(t.substr(0, eq)));
    if (name.empty()) return line;
    pos = eq;
  }
  while (pos < t.size() && IsBlank(t[pos])) ++pos;
  if (pos >= t.size() || t[pos] != '=') return line;
  line.Kind = LineKind::Value;
  line.Name = std::move(name);
  // Even data that cannot be read makes a Value line. That is why such a value exists and typed
  // reads answer WrongType.
  line.Value = ParseData(t.substr(pos + 1));
  return line;
}

void RegistryDocument::Reindex() {
  // A line belongs to the block of the last key line above it; a "[" line
  // that is not a key ends the block, so that what follows it is not taken
  // for values of the key before.
  bool inKey = false;
  std::string key;
  // Lines before the first key line get InKey false and an empty Key, so Find and Set never match
  // them.
  for (Line& l : lines_) {
    if (l.Kind == LineKind::Key) {
      inKey = true;
      key = l.Key;
      l.InKey = true;
      continue;
    }
    if (l.Kind == LineKind::Damaged) {
      const std::string_view t = TrimBlanks(l.Text);
      if (!t.empty() && t.front() == '[') inKey = false;
    }
    l.InKey = inKey;
    // Key is rewritten on every non-key line, so moved or inserted lines take the key of their new
    // block.
    if (l.Kind != LineKind::Key) l.Key = inKey ? key : std::string();
  }
}

RegistryDocument RegistryDocument::Parse(std::string_view bytes) {
  RegistryDocument doc;
  size_t start = 0;
  // A final LF yields no empty last line, because start reaches size. A file that ends in LF
  // round-trips unchanged; one without a final LF gains it.
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view raw = bytes.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    doc.lines_.push_back(ParseLine(raw));
    start = end + 1;
  }
  doc.Reindex();
  return doc;
}

std::string RegistryDocument::Serialize() const {
  std::string out;
  for (const Line& l : lines_) {
    out += l.Text;
    out += '\n';
  }
  return out;
}

bool RegistryDocument::KeyExists(std::string_view key) const {
  // The empty path is the root and always exists.
  if (key.empty()) return true;
  for (const Line& l : lines_)
    if (l.Kind == LineKind::Key && KeyWithin(l.Key, key)) return true;
  return false;
}

bool RegistryDocument::CreateKey(std::string_view key) {
  for (const Line& l : lines_)
    if (l.Kind == LineKind::Key && SameKey(l.Key, key)) return false;
  if (key.empty()) return false;
  // A blank line separates the new block, unless the last line is already blank.
  if (!lines_.empty() && !TrimBlanks(lines_.back().Text).empty()) lines_.push_back(ParseLine(""));
  // The key is encoded without quoting. RegistryKey::Open has already refused control bytes.
  lines_.push_back(ParseLine("[" + Encode(key, false) + "]"));
  Reindex();
  return true;
}

RegistryResult RegistryDocument::Find(std::string_view key, std::string_view name,
                                      RegistryValue& out) const {
  // The first match in file order wins, so a later duplicate name in the same key, or in a second
  // block of it, is never read.
  for (const Line& l : lines_) {
    if (l.Kind == LineKind::Value && l.InKey && SameKey(l.Key, key) &&
        SameIgnoringAsciiCase(l.Name, name)) {
      out = l.Value;
      return RegistryResult::Ok;
    }
  }
  return RegistryResult::NotFound;
}

void RegistryDocument::Set(std::string_view key, std::string_view name, const RegistryValue& value) {
  for (Line& l : lines_) {
    if (l.Kind == LineKind::Value && l.InKey && SameKey(l.Key, key) &&
        SameIgnoringAsciiCase(l.Name, name)) {
      // Keep the name as the file spells it.
      Line fresh = ParseLine(FormatValueLine(l.Name, value));
      // ParseLine sees only the text, so the block's key is set here by hand. Other lines keep
      // their kind, so no Reindex is needed.
      fresh.InKey = true;
      fresh.Key = l.Key;
      l = std::move(fresh);
      return;
    }
  }
  // CreateKey does nothing when the key line exists already.
  if (!key.empty()) CreateKey(key);
  // After the last value (or unreadable line) of the key's first block, so
  // that comments and blank lines before the next key stay where they are.
  size_t at = lines_.size();
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].Kind != LineKind::Key || !SameKey(lines_[i].Key, key)) continue;
    at = i + 1;
    // The scan stops at the next key line, or at a line outside the block after a damaged "["
    // line. at moves past Value and Damaged lines but not past Other ones. So with [K], "a"=..., a
    // blank line and a comment, the new line goes right after "a".
    for (size_t j = i + 1; j < lines_.size() && lines_[j].Kind != LineKind::Key; ++j) {
      if (!lines_[j].InKey) break;
      if (lines_[j].Kind != LineKind::Other) at = j + 1;
    }
    break;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                ParseLine(FormatValueLine(name, value)));
  // Gives the inserted line its Key and InKey.
  Reindex();
}

// --- The store files ----------------------------------------------------------

namespace {

RegistryResult ResultOfErrno(int err) {
  // Permission and read-only errors become AccessDenied; any other errno becomes Failed.
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
      return RegistryResult::AccessDenied;
    default:
      return RegistryResult::Failed;
  }
}

std::string StoreFolder(RegistryRoot root) {
  // The machine store uses its environment variable when it is set and not empty, otherwise /etc.
  if (root == RegistryRoot::LocalMachine) {
    const char* dir = std::getenv("VANTOR_MACHINE_DIR");
    return (dir && *dir) ? std::string(dir) : std::string("/etc/vantor");
  }
  // XDG: a relative XDG_CONFIG_HOME is to be ignored.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/vantor";
  const char* home = std::getenv("HOME");
  // The user folder comes from an absolute XDG_CONFIG_HOME, else HOME, else the password database
  // entry of the real user id.
  std::string h = (home && *home) ? home : "";
  if (h.empty()) {
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
      h = found->pw_dir;
  }
  return h + "/.config/vantor";
}

// Creates the folder and its parents. The per-user folder is private, as the
// XDG rules ask; the per-machine folder is readable by every user.
RegistryResult MakeFolders(const std::string& folder, mode_t mode) {
  // Walks each prefix that ends at a '/', and the whole path. Existing parts are skipped, and
  // EEXIST is tolerated when another process makes the same folder at the same moment.
  for (size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos != folder.size() && folder[pos] != '/') continue;
    const std::string part = folder.substr(0, pos);
    struct stat st;
    if (stat(part.c_str(), &st) == 0) continue;
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return ResultOfErrno(errno);
  }
  return RegistryResult::Ok;
}

// Reads a whole store. A missing file is an empty store.
RegistryResult LoadStore(const std::string& file, RegistryDocument& doc, bool* existed = nullptr) {
  // A missing file or folder gives an empty document and Ok, so a read of a missing store answers
  // NotFound, not Failed.
  if (existed) *existed = false;
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      doc = RegistryDocument();
      return RegistryResult::Ok;
    }
    return ResultOfErrno(errno);
  }
  std::string bytes;
  char buf[8192];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      // A read interrupted by a signal is retried.
      if (errno == EINTR) continue;
      const int err = errno;
      close(fd);
      return ResultOfErrno(err);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  if (existed) *existed = true;
  doc = RegistryDocument::Parse(bytes);
  return RegistryResult::Ok;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes; the loop goes on from where it stopped.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Parsed as comment lines, so it stays in the file like any other comment.
const char kNewStoreHeader[] =
    "; Vantor registry store. Keys are [path] lines, values \"name\"=\"text\" or\n"
    "; \"name\"=dword:hexadecimal below their key. Edit only while no program of the\n"
    "; suite is running.\n";

// Writes the store through a temporary file in its folder and renames it over
// the store: a reader sees either the old or the new store, never a part.
RegistryResult ReplaceStore(const std::string& folder, const std::string& file,
                            const RegistryDocument& doc, mode_t defaultMode) {
  // The temporary file sits in the store's own folder, so the rename stays within one file system.
  std::string tmp = folder + "/.registry.XXXXXX";
  const int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return ResultOfErrno(errno);
  struct stat st;
  // An existing store keeps its permission bits; a new one gets defaultMode.
  const mode_t mode = stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : defaultMode;
  const std::string bytes = doc.Serialize();
  // fsync runs before the rename, so the name never points at a file whose bytes are not yet on
  // disk.
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
  int err = ok ? 0 : errno;
  // A failing close also counts as a failed write. err keeps the first error.
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(tmp.c_str(), file.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    // On any failure the temporary file is removed and the old store stays as it was.
    unlink(tmp.c_str());
    return ResultOfErrno(err);
  }
  return RegistryResult::Ok;
}

// Runs change on the store under the store's lock: read, change, write. The
// change answers whether it changed anything (nothing is written otherwise).
RegistryResult ChangeStore(RegistryRoot root,
                           const std::function<bool(RegistryDocument&)>& change) {
  const std::string folder = StoreFolder(root);
  const std::string file = folder + "/registry";
  const bool user = root == RegistryRoot::CurrentUser;
  RegistryResult r = MakeFolders(folder, user ? 0700 : 0755);
  if (r != RegistryResult::Ok) return r;
  const std::string lockName = folder + "/registry.lock";
  // The lock is on a separate file because the rename replaces the store's inode. A lock on the
  // store itself would be left on the old inode.
  const int lockFd = open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, user ? 0600 : 0644);
  if (lockFd < 0) return ResultOfErrno(errno);
  // flock belongs to the open file description, so the lock is this call's
  // alone even if another part of the process has the lock file open.
  while (flock(lockFd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      const int err = errno;
      close(lockFd);
      return ResultOfErrno(err);
    }
  }
  RegistryDocument doc;
  bool existed = false;
  r = LoadStore(file, doc, &existed);
  // A store written for the first time starts with a word on its layout.
  if (r == RegistryResult::Ok && !existed) doc = RegistryDocument::Parse(kNewStoreHeader);
  // A change that answers false, such as CreateKey on an existing key, writes nothing and still
  // answers Ok.
  if (r == RegistryResult::Ok && change(doc)) r = ReplaceStore(folder, file, doc, user ? 0600 : 0644);
  close(lockFd);  // drops the lock
  return r;
}

}  // namespace

std::string RegistryStoreFile(RegistryRoot root) { return StoreFolder(root) + "/registry"; }

std::string UserProgramFolder(std::string_view program) {
  if (program.empty()) return std::string();
  for (char c : program) {
    // Only letters, digits, "_" and "-" pass, so the name cannot hold "/" or "..".
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-';
    if (!plain) return std::string();
  }
  const std::string folder = StoreFolder(RegistryRoot::CurrentUser) + "/" + std::string(program);
  if (MakeFolders(folder, 0700) != RegistryResult::Ok) return std::string();
  return folder;
}

// --- Keys ---------------------------------------------------------------------

RegistryResult RegistryKey::Open(RegistryRoot root, std::string_view path, bool create) {
  // Cleared first, so a failed Open leaves the key closed even if it was open before.
  open_ = false;
  const std::string key = NormaliseRegistryPath(path);
  if (key.empty()) return RegistryResult::Failed;
  for (char c : key)
    if (IsControlByte(static_cast<unsigned char>(c))) return RegistryResult::Failed;
  RegistryResult r;
  if (create) {
    r = ChangeStore(root, [&](RegistryDocument& doc) { return doc.CreateKey(key); });
  } else {
    RegistryDocument doc;
    // Without create, only a read of the store and no lock. A missing store answers NotFound.
    r = LoadStore(RegistryStoreFile(root), doc);
    if (r == RegistryResult::Ok && !doc.KeyExists(key)) r = RegistryResult::NotFound;
  }
  if (r != RegistryResult::Ok) return r;
  // The key's state changes only after success.
  root_ = root;
  path_ = key;
  open_ = true;
  return RegistryResult::Ok;
}

RegistryResult RegistryKey::Read(std::string_view name, RegistryValue& out) const {
  if (!open_) return RegistryResult::NotOpen;
  RegistryDocument doc;
  // The file is read afresh on every call. A key removed from the file since Open gives NotFound
  // through Find.
  const RegistryResult r = LoadStore(RegistryStoreFile(root_), doc);
  if (r != RegistryResult::Ok) return r;
  return doc.Find(path_, name, out);
}

bool RegistryKey::ValueExists(std::string_view name) const {
  RegistryValue v;
  // An Unreadable value still gives Ok here; only ReadText and ReadNumber turn it into WrongType.
  // A closed key gives false.
  return Read(name, v) == RegistryResult::Ok;
}

RegistryResult RegistryKey::ReadText(std::string_view name, std::string& out) const {
  RegistryValue v;
  const RegistryResult r = Read(name, v);
  if (r != RegistryResult::Ok) return r;
  if (v.Type != RegistryValue::ValueType::Text) return RegistryResult::WrongType;
  out = std::move(v.Text);
  return RegistryResult::Ok;
}

RegistryResult RegistryKey::ReadNumber(std::string_view name, uint32_t& out) const {
  RegistryValue v;
  const RegistryResult r = Read(name, v);
  if (r != RegistryResult::Ok) return r;
  if (v.Type != RegistryValue::ValueType::Number) return RegistryResult::WrongType;
  out = v.Number;
  return RegistryResult::Ok;
}

RegistryResult RegistryKey::Write(std::string_view name, const RegistryValue& value) {
  if (!open_) return RegistryResult::NotOpen;
  return ChangeStore(root_, [&](RegistryDocument& doc) {
    doc.Set(path_, name, value);
    // Always true, so each Write rewrites the store, even when the value is unchanged.
    return true;
  });
}

RegistryResult RegistryKey::WriteText(std::string_view name, std::string_view value) {
  RegistryValue v;
  v.Type = RegistryValue::ValueType::Text;
  v.Text = std::string(value);
  return Write(name, v);
}

RegistryResult RegistryKey::WriteNumber(std::string_view name, uint32_t value) {
  RegistryValue v;
  v.Type = RegistryValue::ValueType::Number;
  v.Number = value;
  return Write(name, v);
}

}  // namespace platform
