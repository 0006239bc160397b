// The FTP session's TLS and its checked downloads, against the test server
// in each of its TLS kinds. The server logs how every login and download
// ran, which tells a TLS session from a plain one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/dos_path.h"
#include "platform/ftp.h"
#include "platform/sha256.h"
#include "support/ftp_test_server.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Reads a file into its lines. A file that cannot be opened gives an empty vector, because getline
// fails at once. Download counts these lines to find where one session's log starts.
std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each case sets or clears VFRIS_TLS and reads the mode back. Matching ignores case but takes only
// the exact words try, require and off. Unset or empty gives try. Anything else gives require,
// including a prefix such as "of" or a leading space. CaFile is taken as it stands from
// VFRIS_CAFILE and is empty when that is unset.
TEST(FtpTlsModeTest, FromEnvironment) {
  struct Case {
    const char* Value;  // nullptr: unset
    FtpTlsMode Mode;
  };
  const Case cases[] = {
      {nullptr, FtpTlsMode::kTry},        {"", FtpTlsMode::kTry},
      {"try", FtpTlsMode::kTry},          {"TRY", FtpTlsMode::kTry},
      {"require", FtpTlsMode::kRequire},  {"Require", FtpTlsMode::kRequire},
      {"off", FtpTlsMode::kOff},          {"OFF", FtpTlsMode::kOff},
      // A setting that is no mode never weakens the session.
      {"of", FtpTlsMode::kRequire},       {"yes", FtpTlsMode::kRequire},
      {" off", FtpTlsMode::kRequire},
  };
  for (const Case& c : cases) {
    if (c.Value)
      ::setenv("VFRIS_TLS", c.Value, 1);
    else
      ::unsetenv("VFRIS_TLS");
    // The case's setting is printed on failure, with "(unset)" standing for the null case.
    EXPECT_EQ(FtpTlsFromEnvironment().Mode, c.Mode) << (c.Value ? c.Value : "(unset)");
  }
  ::unsetenv("VFRIS_TLS");
  ::setenv("VFRIS_CAFILE", "/etc/vfris/ca.pem", 1);
  EXPECT_EQ(FtpTlsFromEnvironment().CaFile, "/etc/vfris/ca.pem");
  ::unsetenv("VFRIS_CAFILE");
  EXPECT_EQ(FtpTlsFromEnvironment().CaFile, "");
}

class FtpTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array. An assertion
    // failure in SetUp ends the test before dir_ is used.
    char pattern[] = "/tmp/ftp_tls_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "srv/letolt");
    fs::create_directories(dir_ / "local");
    // Get and WriteHostFile are given local names such as "domva.zip", so these resolve inside
    // local. The old directory is kept so TearDown can leave the tree before removing it.
    oldCwd_ = fs::current_path();
    fs::current_path(dir_ / "local");
    ResetDosNamespace();
    testing_support::WriteHostFile(dir_ / "srv/letolt/domva.zip", payload_);
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    ResetDosNamespace();
    fs::remove_all(dir_);
  }

  // Builds server options for one TLS kind, as used below: none, offer, require or broken. The
  // certificate file lies under the temporary directory. Every server of a test logs to the same
  // server.log.
  testftp::ServerOptions Tls(const std::string& kind, const std::string& cert = "cert.pem") {
    testftp::ServerOptions o;
    o.Tls = kind;
    o.Cert = (dir_ / cert).string();
    o.Log = Log().string();
    return o;
  }
  fs::path Log() const { return dir_ / "server.log"; }

  // Connects with the TLS given and downloads domva.zip; on success the
  // server's log lines of this session are in logged.
  bool Download(const testftp::Server& server, const FtpTls& tls, std::vector<std::string>& logged,
                std::string& error) {
    // Servers append to one shared log, so the count taken before the session marks where this
    // session's lines begin.
    const size_t before = Lines(Log()).size();
    // Any earlier copy is removed, so a failed case can be checked for leaving no file.
    fs::remove(dir_ / "local/domva.zip");
    FtpSession session({5, 5}, tls);
    // Each step runs only if the one before it succeeded. The error is read before Close so Close
    // cannot replace it.
    bool ok = session.Open() &&
              session.Connect({"127.0.0.1", uint16_t(server.port())}, "vantor", "kelvarin") &&
              session.Get("/letolt/domva.zip", "domva.zip");
    error = session.LastError();
    session.Close();
    // A download counts only if the local bytes equal payload_ exactly.
    if (ok) ok = testing_support::ReadHostFile(dir_ / "local/domva.zip") == payload_;
    const auto lines = Lines(Log());
    // before is clamped to the current size, so the start iterator never passes end.
    logged.assign(lines.begin() + std::min(before, lines.size()), lines.end());
    return ok;
  }

  fs::path dir_;
  fs::path oldCwd_;
  const std::string payload_ = std::string(200000, 'z') + "end";
};

// Cases are grouped by server kind, so one server is started per kind. A success must log exactly
// the expected login and send lines. A failure must give a non-empty error and leave no local
// file.
TEST_F(FtpTlsTest, ModesAgainstEachKindOfServer) {
  const std::string ca = (dir_ / "cert.pem").string();
  const FtpTls tryTls{FtpTlsMode::kTry, ""};
  // The CA file is the test server's own certificate. requireSystem passes no CA file and is
  // refused by the offering server with that certificate.
  const FtpTls requireCa{FtpTlsMode::kRequire, ca};
  const FtpTls requireSystem{FtpTlsMode::kRequire, ""};
  const FtpTls off{FtpTlsMode::kOff, ""};
  // Log lines of one successful session: a login, then the send of domva.zip, each marked with how
  // it ran.
  const std::vector<std::string> tls = {"login tls", "sent domva.zip tls"};
  const std::vector<std::string> plain = {"login plain", "sent domva.zip plain"};
  const std::vector<std::string> none;
  struct Case {
    const char* Server;
    const char* Client;
    const FtpTls* Mode;
    bool Ok;
    const std::vector<std::string>* Logged;  // for a success
  };
  const Case cases[] = {
      {"none", "try", &tryTls, true, &plain},
      {"none", "require", &requireCa, false, nullptr},
      {"none", "off", &off, true, &plain},
      {"offer", "try", &tryTls, true, &tls},
      {"offer", "require with the CA file", &requireCa, true, &tls},
      {"offer", "require, system store", &requireSystem, false, nullptr},
      {"offer", "off", &off, true, &plain},
      {"require", "try", &tryTls, true, &tls},
      {"require", "require with the CA file", &requireCa, true, &tls},
      {"require", "off", &off, false, nullptr},
      // Says yes to AUTH TLS and cannot talk TLS: try connects once more in plain.
      {"broken", "try", &tryTls, true, &plain},
      {"broken", "require", &requireCa, false, nullptr},
      {"broken", "off", &off, true, &plain},
  };
  std::string current;
  std::unique_ptr<testftp::Server> server;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Server) + " server, " + c.Client);
    // A new server starts only when the kind changes. The old one is destroyed before the next is
    // made.
    if (current != c.Server) {
      server.reset();
      server = std::make_unique<testftp::Server>((dir_ / "srv").string(), Tls(c.Server));
      // ASSERT ends the whole test, since no later case can run without this server.
      ASSERT_TRUE(server->ok());
      current = c.Server;
    }
    std::vector<std::string> logged;
    std::string error;
    const bool ok = Download(*server, *c.Mode, logged, error);
    EXPECT_EQ(ok, c.Ok) << error;
    if (c.Ok) {
      // Logged is null for failing cases and is read only when Ok is true.
      EXPECT_EQ(logged, *c.Logged);
    } else {
      EXPECT_FALSE(error.empty());
      EXPECT_FALSE(fs::exists(dir_ / "local/domva.zip"));
    }
  }
}

// The certificate must be the one the CA file names: another self-made
// certificate, or a name the certificate does not cover, is refused.
TEST_F(FtpTlsTest, RequireChecksCertificateAndName) {
  // other uses other.pem as its certificate. That file is then given as the CA file for a session
  // to server, which uses cert.pem.
  testftp::Server other((dir_ / "srv").string(), Tls("offer", "other.pem"));
  ASSERT_TRUE(other.ok());
  testftp::Server server((dir_ / "srv").string(), Tls("offer"));
  ASSERT_TRUE(server.ok());
  std::vector<std::string> logged;
  std::string error;
  EXPECT_FALSE(Download(server, {FtpTlsMode::kRequire, (dir_ / "other.pem").string()}, logged, error));
  // The session is refused before it logs in, so the server logs nothing for it.
  EXPECT_TRUE(logged.empty());

  // The certificate covers 127.0.0.1 and localhost, not 127.0.0.2.
  FtpSession session({5, 5}, {FtpTlsMode::kRequire, (dir_ / "cert.pem").string()});
  ASSERT_TRUE(session.Open());
  EXPECT_FALSE(session.Connect({"127.0.0.2", uint16_t(server.port())}, "vantor", "kelvarin"));
  // The same server and CA file are accepted when reached by the name localhost.
  FtpSession byName({5, 5}, {FtpTlsMode::kRequire, (dir_ / "cert.pem").string()});
  ASSERT_TRUE(byName.Open());
  EXPECT_TRUE(byName.Connect({"localhost", uint16_t(server.port())}, "vantor", "kelvarin"))
      << byName.LastError();
}

// Get's third argument is the expected SHA-256 in hex. Upper case is accepted. A one-digit change
// and a 63-character prefix are both refused. Each case first puts an old archive in place, to
// show it is replaced only on success.
TEST_F(FtpTlsTest, GetChecksTheDigest) {
  testftp::Server server((dir_ / "srv").string(), Tls("offer"));
  ASSERT_TRUE(server.ok());
  const std::string good = Sha256Hex(payload_);
  std::string upper = good;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string wrong = good;
  // Only the last hex digit changes: to '1' if it was '0', and to '0' otherwise. So wrong always
  // differs from good.
  wrong[63] = wrong[63] == '0' ? '1' : '0';
  struct Case {
    std::string Digest;
    bool Ok;
  };
  const Case cases[] = {{good, true}, {upper, true}, {wrong, false}, {good.substr(0, 63), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Digest);
    testing_support::WriteHostFile(dir_ / "local/domva.zip", "the old archive");
    FtpSession session({5, 5});
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(session.Connect({"127.0.0.1", uint16_t(server.port())}, "vantor", "kelvarin"));
    EXPECT_EQ(session.Get("/letolt/domva.zip", "domva.zip", c.Digest), c.Ok) << session.LastError();
    // A refused download leaves the local file as it was, and no temporary file.
    EXPECT_EQ(testing_support::ReadHostFile(dir_ / "local/domva.zip"), c.Ok ? payload_ : "the old archive");
    // Exactly one entry may remain in local, the target itself. A leftover temporary file would
    // make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "local"), fs::directory_iterator()), 1);
  }
}

// Lookup in the sums directory. It is found only if the file itself exists. The companion flag is
// set only when the name plus the suffix exists exactly. d.zip's longer-named file does not count,
// and case must match.
TEST_F(FtpTlsTest, FindWithCompanionReadsOneListing) {
  for (const char* name : {"a.zip", "a.zip.sha256", "b.zip", "c.zip.sha256", "d.zip.sha256.old"})
    testing_support::WriteHostFile(dir_ / "srv/letolt/sums" / name, "x");
  testftp::Server server((dir_ / "srv").string());
  ASSERT_TRUE(server.ok());
  FtpSession session({5, 5});
  ASSERT_TRUE(session.Open());
  ASSERT_TRUE(session.Connect({"127.0.0.1", uint16_t(server.port())}, "vantor", "kelvarin"));
  struct Case {
    const char* Path;
    bool Found, Companion;
  };
  const Case cases[] = {
      {"/letolt/sums/a.zip", true, true},    {"/letolt/sums/b.zip", true, false},
      {"/letolt/sums/c.zip", false, false},  // only the companion: nothing found
      {"/letolt/sums/d.zip", false, false},  {"/letolt/nincs/a.zip", false, false},
      {"/letolt/sums/A.ZIP", false, false},  // exact names
  };
  for (const Case& c : cases) {
    std::string name;
    // companion starts as the opposite of the expected value. This proves the call writes it, for
    // false as well as true.
    bool companion = !c.Companion;
    EXPECT_EQ(session.FindWithCompanion(c.Path, ".sha256", name, companion), c.Found) << c.Path;
    EXPECT_EQ(companion, c.Companion) << c.Path;
  }
}

// Fetch reads a small remote file into a string, up to the given limit. The file here is 15 bytes:
// "abc", two spaces, "domva.zip" and a newline.
TEST_F(FtpTlsTest, FetchReadsSmallFiles) {
  testing_support::WriteHostFile(dir_ / "srv/letolt/domva.zip.sha256", "abc  domva.zip\n");
  testftp::Server server((dir_ / "srv").string(), Tls("require"));
  ASSERT_TRUE(server.ok());
  FtpSession session({5, 5});
  ASSERT_TRUE(session.Open());
  ASSERT_TRUE(session.Connect({"127.0.0.1", uint16_t(server.port())}, "vantor", "kelvarin"));
  // The stale content shows that Fetch replaces the string's contents rather than appending.
  std::string bytes = "stale";
  EXPECT_TRUE(session.Fetch("/letolt/domva.zip.sha256", bytes, 4096)) << session.LastError();
  EXPECT_EQ(bytes, "abc  domva.zip\n");
  // The 200003-byte payload is over the 4096 limit. The failure also leaves bytes empty.
  EXPECT_FALSE(session.Fetch("/letolt/domva.zip", bytes, 4096));  // too long
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(session.Fetch("/letolt/nincs.sha256", bytes, 4096));
  // The session goes on after both failures.
  EXPECT_TRUE(session.Fetch("/letolt/domva.zip.sha256", bytes, 15)) << session.LastError();
  EXPECT_EQ(bytes, "abc  domva.zip\n");
}

}  // namespace
}  // namespace platform
