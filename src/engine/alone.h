// Files held alone: for the work that rewrites files without the change
// locks (index rebuilds, header resets). Such work first makes sure that no
// other station has the files open, keeps other stations out while it runs,
// and otherwise refuses before it touches anything.
//
// How it knows: every open of a file takes a presence slot (platform
// byte_lock.h), and a claim opens each file denying every other open. That
// open fails while another station has the file open in any mode; the
// presence slots then tell how many. While the claim stands, other stations'
// opens fail with 5 (the checked opens show the file as held), and this
// program's own opens of the files go through.
#pragma once

#include <string>
#include <vector>

#include "platform/dos_file.h"

namespace engine {

class FilesAlone {
 public:
  FilesAlone() = default;
  ~FilesAlone() { Release(); }
  FilesAlone(const FilesAlone&) = delete;
  FilesAlone& operator=(const FilesAlone&) = delete;

  // Claims every named file that exists (missing ones are left to the work
  // itself). True when all are held; false when another station has one of
  // them open: nothing is held then, and OtherStations() tells how many
  // other opens the busiest of the files has (at least 1).
  bool Claim(const std::vector<std::string>& names);
  int OtherStations() const { return others_; }
  // Lets other stations in again (also at destruction).
  void Release();

 private:
  std::vector<platform::DosFile> held_;
  int others_ = 0;
};

// The refusal shown to the user: "A file-okat még N munkaállomás
// használja!" in code page 852.
std::string NotAloneMessage(int stations);

}  // namespace engine
