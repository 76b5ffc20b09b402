// What the other parts of the Win32 layer need from its streams.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <string>

#include "platform/file_services.h"

namespace platform::win32 {

// Windows refuses to rename a file by its path while an open of it does not
// share deletion, and every stream does not: a stream that denies read and
// write is opened with the right to delete its file, and renames it through
// its own handle instead. Renames the file at `from`, when a stream of this
// process holds it so, to `to` (never replacing a file there). False, with
// the last error set, when no such stream holds it or the rename failed.
bool rename_through_own_stream(const std::wstring& from, const std::wstring& to);

// What the open learned of a stream's file (open_information_of), kept for a
// stream that shares nothing, while it has moved no byte (by a transfer or
// through its view) and changed nothing of the file: the stamp, the length
// and the attributes that a run takes right after an open then cost no
// call of their own. No other program can change the file meanwhile.
// False when none is kept.
bool opened_file_information(stream* s, FILE_NETWORK_OPEN_INFORMATION& information);

// Forgets the kept information: the caller is about to change the file.
void forget_opened_file_information(stream* s);

}  // namespace platform::win32
