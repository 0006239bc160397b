#include "updater/ftp_transfer.h"

#include <algorithm>

#include "files/folder_ops.h"
#include "platform/sha256.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/dialog.h"

namespace updater {

namespace {

using namespace text::literals;

platform::FtpTimeouts timeouts;

// A checksum file is a line per file: anything larger is not one.
constexpr size_t kMaxChecksumFile = 64 * 1024;

// A connection to the update server, with the status line the operation
// owns while it runs.
struct Connection {
  platform::FtpEndpoint Server = platform::FtpServerFromEnvironment(kServerHost);
  platform::FtpSession Session{timeouts, platform::FtpTlsFromEnvironment()};
  ui::SavedRowRef Status;

  void Show(std::string_view text) { ShowStatusLine(text, Status); }
  void Hide() { ui::StatusMessage(false, "", Status); }

  // Status line with the host, then the client. False (status line removed)
  // when no client can be made.
  bool Open() {
    Show(Server.Host + " ...");
    if (Session.Open()) return true;
    Hide();
    return false;
  }
  bool Connect() { return Session.Connect(Server, kFtpUser, kFtpPassword); }
  // The end every operation shares once it has a client.
  void Disconnect() {
    Hide();
    Show("Kapcsolat bontása"_cp);
    Session.Close();
    Hide();
  }
};

void Message(std::string_view text) { ui::Prompt(text::CutToCapacity(std::string(text)), ""); }

// The download of a found file, checked against its checksum file when the
// server holds one (withChecksum). Then a download that fails or does not
// match leaves no file of that name behind, also none from an earlier run:
// what is there then is not the file the server announced.
bool GetChecked(platform::FtpSession& session, const std::string& path, std::string_view fileName,
                bool withChecksum) {
  if (!withChecksum) return session.Get(path, fileName);
  std::string sumText, digest;
  const bool ok = session.Fetch(path + std::string(kChecksumSuffix), sumText, kMaxChecksumFile) &&
                  platform::Sha256FromChecksumFile(sumText, fileName, digest) &&
                  session.Get(path, fileName, digest);
  if (!ok) files::DeleteFileQuiet(fileName);
  return ok;
}

}  // namespace

void ShowStatusLine(std::string_view text, ui::SavedRowRef& saved) {
  constexpr size_t kWidth = 80;
  std::string t(text.substr(0, kWidth));
  if (!t.empty() && t.size() <= kWidth - 2) t = " " + t + " ";
  // The column StatusMessage gives the text; a row-wide text starts at 1.
  const size_t column = std::clamp<size_t>((kWidth - 1 - t.size()) / 2 + 1, 1, kWidth + 1 - t.size());
  std::string row(column - 1, ' ');
  row += t;
  row.resize(kWidth, ' ');
  ui::StatusMessage(true, row, saved);
}

std::string FtpPath(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string DownloadPath(std::string_view folder, std::string_view fileName) {
  std::string path = "/letolt";
  if (!text::TrimRight(folder).empty()) path += "/" + FtpPath(folder);
  path += "/";
  path += fileName;
  return text::CutToCapacity(path);
}

bool FtpDownload(std::string_view folder, std::string_view fileName) {
  Connection c;
  if (!c.Open()) return false;
  bool ok = false;
  if (!c.Connect()) {
    Message("Nincs kapcsolat!");
  } else {
    c.Hide();
    c.Show("Letöltés ........"_cp);
    const std::string path = DownloadPath(folder, fileName);
    std::string found;
    bool withChecksum = false;
    if (!c.Session.FindWithCompanion(path, kChecksumSuffix, found, withChecksum))
      Message("Nincs " + path + "!");
    else
      ok = GetChecked(c.Session, path, fileName, withChecksum);
    if (!ok) Message("A másolás nem sikerült!"_cp);
  }
  c.Disconnect();
  return ok;
}

void FtpFetchNotice(std::string_view folderIn, std::string& marker, std::string_view localFile) {
  marker.clear();
  const std::string folder = FtpPath(folderIn);
  Connection c;
  if (!c.Open()) return;
  if (!c.Connect()) {
    ui::TimedNotice(3, "Nincs internet-kapcsolat!");
  } else {
    std::string found;
    if (c.Session.Find("letolt/" + folder + "/V*.*", found)) marker = found;
    const std::string notice = "letolt/" + folder + "/uzenet.txt";
    if (c.Session.Find(notice, found)) c.Session.Get(notice, localFile);
  }
  c.Session.Close();
  c.Hide();
}

bool FtpUpload(std::string_view folder) {
  Connection c;
  if (!c.Open()) return false;
  bool ok = false;
  if (!c.Connect()) {
    Message("Nincs kapcsolat!");
  } else {
    c.Hide();
    c.Show("Feltöltés "_cp + std::string(folder) + "........");
    ok = c.Session.Put(kUploadFile, std::string(kUploadFolder) + std::string(folder) + "/mobt.zip");
    if (!ok) Message("A másolás nem sikerült!"_cp);
  }
  c.Disconnect();
  return ok;
}

void SetFtpTimeouts(const platform::FtpTimeouts& t) { timeouts = t; }
void ResetFtpTransfer() { timeouts = platform::FtpTimeouts{}; }

}  // namespace updater
