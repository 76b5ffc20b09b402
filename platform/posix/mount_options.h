// The mount options that keep byte-range locks on this machine. A CIFS/SMB
// share mounted with nobrl, or an NFS mount with local_lock=posix or
// local_lock=all, takes every fcntl lock in the client alone: it is granted
// at once and no other machine ever sees it. The board's lock would then
// keep out only the runs of this machine, so lock_byte refuses such a file.
// Linux tells a process its mounts in /proc/self/mountinfo.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_services.h"

namespace platform::posix {

// The mount of mountinfo `text` that holds a file, and whether it keeps the
// file's locks on this machine: locks_local_nobrl, locks_local_posix or
// locks_local_all, else failure_cause::unknown. The mount is the line whose
// device (major:minor) is the file's, of several (bind mounts, mounts of one
// share in several places) the one with the longest mount point that holds
// `path` (absolute); where no line has the file's device, the longest mount
// point that holds `path`. Of equal mount points the later line wins, as
// a later mount hides an earlier one.
failure_cause local_locks_in(std::string_view text, unsigned major, unsigned minor, std::string_view path);

// For lock_byte: true when the file open as `fd`, at the host path `host`,
// lies on a mount that keeps its locks on this machine, with `why` naming
// the option. False where the locks reach the file server, where the mounts
// cannot be read (no /proc), and where VELTRASK_LOCAL_LOCKS_OK is exactly
// "1": the sysop's word that only this machine uses the share.
bool locks_stay_local(int fd, const std::string& host, failure& why);

}  // namespace platform::posix
