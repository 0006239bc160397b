// The line encoding of parameter files.
#include "maint/param_lines.h"

#include <chrono>
#include <thread>

namespace maint {

namespace {

// Codes of a read that another station's lock refused for now: 5 and 162,
// and 100, which the platform gives for a range another open file has
// locked (the reads here ask for the count read, so a true end of the file
// comes back as a short count with code 0, never as 100).
bool Refused(platform::IoCode rc) { return rc == 5 || rc == 100 || rc == 162; }

// Tries a read again while it is refused, pausing 20 ms between tries, for
// about ten seconds.
template <typename Read>
platform::IoCode ReadRetrying(Read read) {
  platform::IoCode rc = read();
  for (int tries = 0; Refused(rc) && tries < 500; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    rc = read();
  }
  return rc;
}

void Unmask(std::string& line) {
  for (size_t i = 0; i < line.size(); ++i)
    line[i] = static_cast<char>(static_cast<unsigned char>(line[i]) ^ ParamTextMask(i + 1));
}

}  // namespace

std::string EncodeParamLine(std::string_view text) {
  if (text.size() > 255) text = text.substr(0, 255);
  std::string out;
  out.reserve(text.size() + 1);
  out += static_cast<char>(text.size() ^ kParamLengthMask);
  for (size_t i = 0; i < text.size(); ++i)
    out += static_cast<char>(static_cast<unsigned char>(text[i]) ^ ParamTextMask(i + 1));
  return out;
}

bool DecodeParamLine(std::string_view bytes, size_t& pos, std::string& line) {
  if (pos >= bytes.size()) return false;
  const size_t n = static_cast<unsigned char>(bytes[pos]) ^ kParamLengthMask;
  if (bytes.size() - pos - 1 < n) return false;
  line.assign(bytes.substr(pos + 1, n));
  Unmask(line);
  pos += 1 + n;
  return true;
}

bool ReadParamLine(platform::DosFile& file, std::string& line) {
  int64_t start = 0;
  if (file.Position(start) != 0) return false;
  unsigned char length = 0;
  size_t done = 0;
  platform::IoCode rc = ReadRetrying([&] {
    file.Seek(start);
    return file.Read(&length, 1, &done);
  });
  if (rc != 0 || done != 1) return false;
  const size_t n = length ^ kParamLengthMask;
  line.assign(n, '\0');
  rc = ReadRetrying([&] {
    file.Seek(start + 1);
    return file.Read(line.data(), n, &done);
  });
  if (rc != 0 || done != n) {
    // A cut record: the file ends before it.
    file.Seek(start);
    line.clear();
    return false;
  }
  Unmask(line);
  return true;
}

bool ReadScrambledLine(platform::DosFile& file, std::string& line) {
  return ReadParamLine(file, line);
}

platform::IoCode WriteScrambledLine(platform::DosFile& file, std::string_view text) {
  const std::string record = EncodeParamLine(text);
  return file.Write(record.data(), record.size());
}

bool ReadParamFile(std::string_view name, std::string& bytes) {
  platform::DosFile file;
  if (platform::OpenFile(platform::DosName(name), platform::Access::Read,
                         platform::Share::DenyNone, platform::Disposition::OpenExisting,
                         file) != 0) {
    return false;
  }
  int64_t size = 0;
  if (file.Size(size) != 0 || size < 0) return false;
  bytes.assign(static_cast<size_t>(size), '\0');
  size_t done = 0;
  const platform::IoCode rc = ReadRetrying([&] {
    file.Seek(0);
    return file.Read(bytes.data(), bytes.size(), &done);
  });
  if (rc != 0) return false;
  bytes.resize(done);
  return true;
}

}  // namespace maint
