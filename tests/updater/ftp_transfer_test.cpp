/*
 * Tests the updater's FTP download, upload and notice fetch against a local test server that
 * serves the folder dir / "srv". Each test points the updater at that server with UseServer, or at
 * none with UseNoServer. It then checks the return value, the files left in dir / "work", and what
 * the screen showed. The screen checks use Waits(), PictureShows() for the n-th message picture,
 * BottomRow() of that picture, and DrawnInOrder() over the output since MarkOutput(). Tests that
 * loop over cases clear time->Pictures first, so that message index 0 belongs to the current case.
 */
#include "updater/ftp_transfer.h"

#include <chrono>

#include "platform/sha256.h"
#include "text/literal.h"
#include "updater/updater_fixture.h"

namespace updater::testing {
namespace {

using namespace text::literals;

// Remote paths turn each backslash into a slash and sit under /letolt. A folder that is empty or
// only blanks puts the file straight under /letolt. Blanks inside a non-blank folder are kept, so
// "ugy26/1234 " gives "/letolt/ugy26/1234 /domva.zip".
TEST(FtpPathTest, PathsOfDownloads) {
  EXPECT_EQ(FtpPath("ugy26\\1234\\x"), "ugy26/1234/x");
  struct Case {
    const char* Folder;
    const char* File;
    const char* Path;
  } cases[] = {
      {"", "unzip.exe", "/letolt/unzip.exe"},
      {"   ", "unzip.exe", "/letolt/unzip.exe"},  // blank counts as empty
      {"domva26", "domva.zip", "/letolt/domva26/domva.zip"},
      {"ugy26\\1234", "domva.zip", "/letolt/ugy26/1234/domva.zip"},
      {"ugy26/1234 ", "domva.zip", "/letolt/ugy26/1234 /domva.zip"},  // blanks kept inside
  };
  // Streaming the folder names the failing case, since several cases share a file name.
  for (const auto& c : cases) EXPECT_EQ(DownloadPath(c.Folder, c.File), c.Path) << c.Folder;
}

class FtpTransferTest : public UpdaterTest {};

TEST_F(FtpTransferTest, DownloadShowsItsStepsAndCopiesTheFile) {
  testing_support::WriteHostFile(dir / "srv/letolt/ugy26/1234/domva.zip", "archive bytes");
  testftp::Server server(dir / "srv");
  UseServer(server);
  // Row 25 is read before the download so the check at the end can show that the status line drawn
  // during the transfer is taken down again.
  const std::string bottomBefore = RowText(25);
  MarkOutput();
  EXPECT_TRUE(FtpDownload("ugy26\\1234", "domva.zip"));
  // The file lands in the work folder under its remote name, with the server's bytes unchanged.
  EXPECT_EQ(testing_support::ReadHostFile(dir / "work/domva.zip"), "archive bytes");
  EXPECT_EQ(Waits(), 0u);  // no message
  // The host text comes first, then the download text, then the last status text, and all three
  // must appear in this order.
  EXPECT_TRUE(DrawnInOrder({"127.0.0.1 ...", "Letöltés ........", "Kapcsolat bontása"}));
  EXPECT_EQ(RowText(25), bottomBefore);  // the status line is gone
}

// The server folder is empty, so the login works but the file is missing. The first message names
// the full remote path and the second is the copy-failure message.
TEST_F(FtpTransferTest, MissingFileGivesTwoMessages) {
  testftp::Server server(dir / "srv");
  UseServer(server);
  EXPECT_FALSE(FtpDownload("ugy26\\1234", "domva.zip"));
  ASSERT_EQ(Waits(), 2u);
  EXPECT_TRUE(PictureShows(0, "Nincs /letolt/ugy26/1234/domva.zip!"));
  EXPECT_TRUE(PictureShows(1, "A másolás nem sikerült!"));
  // The status line with the download text stays on screen while the first message is shown.
  EXPECT_NE(BottomRow(0).find("Letöltés ........"), std::string::npos);
  // A failed download leaves no file, empty or partial, in the work folder.
  EXPECT_FALSE(fs::exists(dir / "work/domva.zip"));
}

TEST_F(FtpTransferTest, NoConnectionIsOneMessage) {
  // This server is expected to behave like no server at all: one message, with the host text still
  // on the status line beneath it.
  testftp::Server wrongPassword(dir / "srv", "normal", 0, "", "other");
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant);
    // Clearing the pictures makes message index 0 refer to this variant's message.
    time->Pictures.clear();
    if (variant == 0)
      UseNoServer();
    else
      UseServer(wrongPassword);
    // An empty folder fetches straight from /letolt, as in the path test.
    EXPECT_FALSE(FtpDownload("", "unzip.exe"));
    ASSERT_EQ(Waits(), 1u);
    EXPECT_TRUE(PictureShows(0, "Nincs kapcsolat!"));
    EXPECT_NE(BottomRow(0).find("127.0.0.1 ..."), std::string::npos);
  }
}

TEST_F(FtpTransferTest, BrokenTransferIsReportedAsFailure) {
  // A file of 1 << 20 bytes gives the server's "stall" and "close" modes a transfer long enough to
  // break partway.
  testing_support::WriteHostFile(dir / "srv/letolt/unzip.exe", std::string(1 << 20, 'u'));
  // The timeouts must be short enough that a stalled transfer gives up within the 5 seconds
  // bounded below.
  SetFtpTimeouts({2, 2});
  for (const char* mode : {"stall", "close"}) {
    SCOPED_TRACE(mode);
    time->Pictures.clear();
    testftp::Server server(dir / "srv", mode, 50000);
    UseServer(server);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(FtpDownload("", "unzip.exe"));
    // A stall that is waited out without any timeout fails here rather than hanging the suite.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // A broken transfer gives only the copy-failure message, not the connection message.
    ASSERT_EQ(Waits(), 1u);
    EXPECT_TRUE(PictureShows(0, "A másolás nem sikerült!"));
    EXPECT_FALSE(fs::exists(dir / "work/unzip.exe"));
  }
}

// Beside the file, the server may hold "<name>.sha256": the download must
// match it, and a download that does not leaves no file of that name, not
// even one from before.
TEST_F(FtpTransferTest, DownloadIsCheckedAgainstTheChecksumFile) {
  const std::string bytes = std::string(100000, 'd') + "archive";
  // The digest is taken from the same bytes written to the server, so a correct download matches
  // it.
  const std::string digest = platform::Sha256Hex(bytes);
  const std::string other = platform::Sha256Hex("another archive");
  testing_support::WriteHostFile(dir / "srv/letolt/domva26/domva.zip", bytes);
  testftp::Server server(dir / "srv");
  UseServer(server);
  struct Case {
    const char* What;
    const char* SumFile;  // nullptr: none on the server
    std::string SumText;
    bool Ok;
  };
  // A line holds a digest and then a name, with "*" allowed before the name. Only the line for
  // domva.zip counts, and a checksum file for another name is ignored. A domva.zip.sha256 with no
  // digest, or with no text at all, fails the download.
  const Case cases[] = {
      {"no checksum file", nullptr, "", true},
      {"a matching one", "domva.zip.sha256", digest + "  domva.zip\n", true},
      {"one of several lines", "domva.zip.sha256", other + "  unzip.exe\n" + digest + " *domva.zip\n",
       true},
      {"another file's checksum file", "masik.zip.sha256", other + "  masik.zip\n", true},
      {"a digest that does not match", "domva.zip.sha256", other + "  domva.zip\n", false},
      {"no digest in it", "domva.zip.sha256", "domva.zip\n", false},
      {"an empty one", "domva.zip.sha256", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    time->Pictures.clear();
    // Both checksum files are removed before each case so that one case's file cannot leak into
    // the next.
    for (const char* name : {"domva.zip.sha256", "masik.zip.sha256"})
      fs::remove(dir / "srv/letolt/domva26" / name);
    if (c.SumFile) testing_support::WriteHostFile(dir / "srv/letolt/domva26" / c.SumFile, c.SumText);
    // A stale file checks two things: success replaces it, and failure removes it.
    testing_support::WriteHostFile(dir / "work/domva.zip", "left by an earlier run");
    EXPECT_EQ(FtpDownload("domva26", "domva.zip"), c.Ok);
    if (c.Ok) {
      EXPECT_EQ(Waits(), 0u);
      EXPECT_EQ(testing_support::ReadHostFile(dir / "work/domva.zip"), bytes);
    } else {
      ASSERT_EQ(Waits(), 1u);
      EXPECT_TRUE(PictureShows(0, "A másolás nem sikerült!"));
      EXPECT_FALSE(fs::exists(dir / "work/domva.zip"));
    }
    // Counting the work folder's entries shows that no checksum or temporary file is left beside
    // the download.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "work"), fs::directory_iterator()),
              c.Ok ? 1 : 0);
  }
}

// VFRIS_TLS against servers that offer TLS, insist on it, or have none. The
// server's log tells whether the login ran over TLS.
TEST_F(FtpTransferTest, TlsAsTheEnvironmentChooses) {
  testing_support::WriteHostFile(dir / "srv/letolt/unzip.exe", "tool");
  const std::string cert = (dir / "cert.pem").string();
  const std::string log = (dir / "server.log").string();
  // All three servers share the certificate and log path, so only their TLS mode differs.
  auto options = [&](const char* tls) {
    testftp::ServerOptions o;
    o.Tls = tls;
    o.Cert = cert;
    o.Log = log;
    return o;
  };
  testftp::Server offer(dir / "srv", options("offer"));
  testftp::Server require(dir / "srv", options("require"));
  testftp::Server plain(dir / "srv", options("none"));
  struct Case {
    const testftp::Server* Server;
    const char* Tls;  // nullptr: unset
    bool CaFile;
    const char* Login;  // the login the server logs; nullptr: no connection
  };
  // With VFRIS_TLS unset, the download uses TLS where it is offered or required and goes plain
  // where the server has none. "off" never uses TLS, so a server that requires it refuses.
  // "require" fails against a plain server, and it trusts the test certificate only through
  // VFRIS_CAFILE.
  const Case cases[] = {
      {&offer, nullptr, false, "login tls"},
      {&offer, "try", false, "login tls"},
      {&offer, "off", false, "login plain"},
      {&offer, "require", true, "login tls"},
      {&offer, "require", false, nullptr},  // the system does not trust the test's certificate
      {&require, nullptr, false, "login tls"},
      {&require, "off", false, nullptr},
      {&plain, nullptr, false, "login plain"},
      {&plain, "require", true, nullptr},
  };
  for (const Case& c : cases) {
    // The trace carries the port because the cases differ only in server and environment.
    SCOPED_TRACE(std::string(c.Tls ? c.Tls : "(unset)") + (c.CaFile ? " with CA file" : "") +
                 ", server on " + std::to_string(c.Server->port()));
    UseServer(*c.Server);
    if (c.Tls)
      ::setenv("VFRIS_TLS", c.Tls, 1);
    else
      ::unsetenv("VFRIS_TLS");
    if (c.CaFile)
      ::setenv("VFRIS_CAFILE", cert.c_str(), 1);
    else
      ::unsetenv("VFRIS_CAFILE");
    time->Pictures.clear();
    fs::remove(dir / "work/unzip.exe");
    // Removing the log makes the first line read below come from this download's login.
    fs::remove(log);
    const bool ok = FtpDownload("", "unzip.exe");
    EXPECT_EQ(ok, c.Login != nullptr);
    if (ok) {
      EXPECT_EQ(testing_support::ReadHostFile(dir / "work/unzip.exe"), "tool");
      // The log's first line is compared with its newline included, so the expected login text
      // cannot match merely as a prefix.
      EXPECT_EQ(testing_support::ReadHostFile(log).substr(0, std::string(c.Login).size() + 1),
                std::string(c.Login) + "\n");
    } else {
      // Every TLS failure here shows up as the connection message, not the copy-failure message.
      ASSERT_EQ(Waits(), 1u);
      EXPECT_TRUE(PictureShows(0, "Nincs kapcsolat!"));
    }
  }
}

TEST_F(FtpTransferTest, FetchNoticeTakesFirstMarkerAndNotice) {
  for (const char* name : {"V2612.txt", "V2601.txt", "a.txt"})
    testing_support::WriteHostFile(dir / "srv/letolt/ugy26/1234" / name, "x");
  testing_support::WriteHostFile(dir / "srv/letolt/ugy26/1234/uzenet.txt", "Új verzió!");
  testftp::Server server(dir / "srv");
  UseServer(server);
  std::string marker = "old";
  FtpFetchNotice("ugy26\\1234", marker, "uzenet.loc");
  // "a.txt" and "uzenet.txt" are not taken as markers. Of the two V files, the one the server
  // lists first is kept, not the other.
  EXPECT_EQ(marker, "V2601.txt");  // the first the server lists
  // The notice is saved in the work folder under the local name passed as the third argument.
  EXPECT_EQ(testing_support::ReadHostFile(dir / "work/uzenet.loc"), "Új verzió!");
  EXPECT_EQ(Waits(), 0u);

  // A folder without either: nothing found, nothing said.
  marker = "old";
  FtpFetchNotice("ugy26\\9999", marker, "uzenet2.loc");
  // An absent folder still overwrites the old marker with an empty string.
  EXPECT_EQ(marker, "");
  EXPECT_FALSE(fs::exists(dir / "work/uzenet2.loc"));
  EXPECT_EQ(Waits(), 0u);
}

TEST_F(FtpTransferTest, FetchNoticeWithoutServerShowsTimedNotice) {
  UseNoServer();
  std::string marker = "old";
  FtpFetchNotice("ugy26\\1234", marker, "uzenet.loc");
  EXPECT_EQ(marker, "");
  // Without a server the notice is shown for a time while the program sleeps, not as a message
  // waiting for a key.
  EXPECT_TRUE(SeenWhileSleeping("Nincs internet-kapcsolat!"));
  EXPECT_EQ(Waits(), 0u);  // nothing waits for a key
}

TEST_F(FtpTransferTest, UploadSendsThePackageFromDriveD) {
  // The upload target /letolt/welq21/<id> must already exist on the server; otherwise the copy
  // fails, as checked below.
  fs::create_directories(dir / "srv/letolt/welq21/ab12");
  testing_support::WriteHostFile(dir / "d/pp/bemurol/mobt.zip", "package");
  ::setenv("DRIVES", ("D=" + (dir / "d").string()).c_str(), 1);
  // DRIVES maps D: to a host folder, and the reset makes the new mapping apply, so the package is
  // read from D:\pp\bemurol\mobt.zip.
  platform::ResetDosNamespace();
  testftp::Server server(dir / "srv");
  UseServer(server);
  MarkOutput();
  EXPECT_TRUE(FtpUpload("ab12"));
  EXPECT_EQ(testing_support::ReadHostFile(dir / "srv/letolt/welq21/ab12/mobt.zip"), "package");
  EXPECT_EQ(Waits(), 0u);
  // The status text for an upload names the id, here "ab12".
  EXPECT_TRUE(DrawnInOrder({"127.0.0.1 ...", "Feltöltés ab12........", "Kapcsolat bontása"}));

  // A folder the server does not have: the copy fails.
  EXPECT_FALSE(FtpUpload("nincs"));
  ASSERT_EQ(Waits(), 1u);
  EXPECT_TRUE(PictureShows(0, "A másolás nem sikerült!"));

  UseNoServer();
  time->Pictures.clear();
  // With no server, an upload fails with the connection message, as a download does.
  EXPECT_FALSE(FtpUpload("ab12"));
  ASSERT_EQ(Waits(), 1u);
  EXPECT_TRUE(PictureShows(0, "Nincs kapcsolat!"));
}

}  // namespace
}  // namespace updater::testing
