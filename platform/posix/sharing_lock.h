// The stand-in for the DOS share modes on POSIX: an open file description
// byte-range lock (F_OFD_SETLK) over the file's first GiB, held by the
// descriptor of each open stream, and taken by delete_file's probe for a
// file in use.
//
// A read lock stands for deny none (others may read and write), a write lock
// for deny read and write. Locks of two open file descriptions conflict even
// within one process, so a second open of a file that a stream holds
// exclusively fails, as it does on DOS.
//
// The range ends at sharing_locks_end (platform/file_services.h, 1 GiB),
// where the board lock's byte lies, so a stream of FBASES.DAT never meets
// the run's own board lock. NFS and SMB clients pass these locks to the server as they
// are: byte-range locks below the board byte, never over the whole file as
// an flock would become there.
#pragma once

namespace platform::posix {

// Opens `path` for reading (with `flags` added) and, where the file may be
// written, for writing too, so that the descriptor can carry a write lock;
// where it may not (no write permission, a read-only disk), for reading
// alone. The descriptor, or -1 with errno; `writable` tells which it is.
int open_for_sharing_lock(const char* path, int flags, bool& writable);

// Takes the sharing lock on `fd`: a write lock when `exclusive` (`fd` must be
// open for writing: NFS refuses a write lock on any other with EBADF), else a
// read lock (`fd` open for reading). 0, or -1 with errno: EWOULDBLOCK when
// another open holds a lock that conflicts (a server may say EACCES or
// EAGAIN, both mean that).
int take_sharing_lock(int fd, bool exclusive);

// Drops the lock of `fd`, where a close of it failed and may have left it
// open.
void release_sharing_lock(int fd);

}  // namespace platform::posix
