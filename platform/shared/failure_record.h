// Where the file services note why an operation failed, for last_failure().
// Each operation notes its failure once, where it gives up, from the error
// that the failing system call left; each platform translates its errors in
// one table (failure_causes.cpp beside its other files).
#pragma once

#include "platform/file_services.h"

namespace platform::shared {

// Notes `cause` as the failure of the operation that fails now.
void note_failure(const failure& cause);

// Notes the platform's error as it stands, translated.
void note_system_failure();

// The same for an operation on `path`: a path on a drive that names no
// folder is noted as drive_unmapped, with its letter, where the system
// could only say that nothing is there.
void note_path_failure(const char* path);
// note_path_failure(path), then -1, the result of the operation that failed.
int path_failure(const char* path);
// The same for an operation on two paths, either of which may lie on a
// drive that names no folder.
int paths_failure(const char* first, const char* second);

// What lock_byte gives back, `result`, after noting why it failed: a lock
// that another holds as in_use, whatever the system called it (fcntl says
// EACCES or EAGAIN), any other failure as note_path_failure does.
int noted_lock_result(int result, const char* path);

// Provided by each platform: its error as it stands (errno, GetLastError),
// translated through its table. It leaves the error as it was.
failure system_failure();

// Provided by each platform: whether a drive letter that VELTRASK_DRIVE_X
// does not map names a drive of the system all the same (Windows' own
// drives; none on POSIX).
bool system_has_drive(char letter);

}  // namespace platform::shared
