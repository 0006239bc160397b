// Mounted file systems: which folders /etc/fstab names as mount points of
// network file systems, whether a folder is mounted now (/proc/self/mountinfo),
// mounting such a folder with the mount command, and whether a folder lies on
// a virtual file system (proc, sysfs, devtmpfs, ...).
//
// The fstab file, the mount table and the mount command can be pointed
// elsewhere, for tests and for trying the programs without a network share:
// the variables DRIVES_FSTAB, DRIVES_MOUNTINFO and DRIVES_MOUNT, or
// SetMountConfig (which wins over the variables).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_name.h"

namespace platform {

struct MountConfig {
  std::string Fstab;         // empty: DRIVES_FSTAB, else /etc/fstab
  std::string MountTable;    // empty: DRIVES_MOUNTINFO, else /proc/self/mountinfo
  std::string MountCommand;  // empty: DRIVES_MOUNT, else "mount" (looked up on PATH)
};

// Replaces the configuration; MountConfig{} goes back to the variables and
// the defaults.
void SetMountConfig(const MountConfig& config);

// One network file system of fstab.
struct NetworkMount {
  std::string Source;      // as fstab writes it ("//server/share", "server:/export")
  std::string MountPoint;  // absolute host folder, normalized (no trailing "/")
  std::string Type;        // "nfs", "cifs", ...
};

// True for the types of network file systems: nfs, nfs4, cifs, smb3, smbfs,
// 9p, ceph, afs, glusterfs and every fuse.* type of a remote file system
// (fuse.sshfs, fuse.rclone, ...).
bool IsNetworkFsType(std::string_view type);

// The network file systems of fstab, in its order. Comment lines, blank lines
// and entries of other types are skipped; octal escapes ("\040") are decoded.
std::vector<NetworkMount> FstabNetworkMounts();

// The source of an fstab entry written the Windows way: "//server/share" and
// "server:/share" both give "\\server\share"; deeper folders keep their names
// ("\\server\export\home"). Empty for an empty source.
std::string WindowsRemoteName(std::string_view source);

// True when the host folder is a mount point in the mount table now.
bool IsMountedNow(std::string_view hostFolder);

// Runs the mount command with the folder as its one argument, its input and
// output away from the terminal, and waits for it (at most timeoutSeconds; a
// command still running then is ended). True when it ended with 0.
bool MountFolder(std::string_view hostFolder, int timeoutSeconds = 30);

// True when the host folder lies on a virtual file system that holds no
// user files: proc, sysfs, devtmpfs, devpts, cgroup, debugfs, tracefs,
// securityfs, pstore, bpf, configfs, efivarfs, mqueue, hugetlbfs, autofs,
// binfmt_misc, fusectl, selinuxfs (also when it cannot be examined).
bool OnVirtualFileSystem(std::string_view hostFolder);

// The mount that holds a host folder (the deepest mount point above it in
// the mount table) and, when its options keep byte locks local to this
// machine so that stations on other machines do not see them, the option
// that does: "nolock", "local_lock=all" or "local_lock=posix" of NFS,
// "nobrl" or "locallease" of CIFS and SMB, or the type of a FUSE file system
// that keeps POSIX locks in the local kernel ("fuse.sshfs", "fuse.rclone").
struct LocalLockMount {
  std::string MountPoint;  // empty: no mount holds the folder
  std::string Type;
  std::string Option;      // empty: locks reach the other machines
};
LocalLockMount LocksStayLocal(std::string_view hostFolder);

// The same for a DOS path; false when it does not resolve to a folder.
bool DosFolderOnVirtualFileSystem(DosName path);

}  // namespace platform
