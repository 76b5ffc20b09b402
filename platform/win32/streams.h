// What the other parts of the Win32 layer need from its streams.
#pragma once

#include <string>

namespace platform::win32 {

// Windows refuses to rename a file by its path while an open of it does not
// share deletion, and every stream does not: a stream that denies read and
// write is opened with the right to delete its file, and renames it through
// its own handle instead. Renames the file at `from`, when a stream of this
// process holds it so, to `to` (never replacing a file there). False, with
// the last error set, when no such stream holds it or the rename failed.
bool rename_through_own_stream(const std::wstring& from, const std::wstring& to);

}  // namespace platform::win32
