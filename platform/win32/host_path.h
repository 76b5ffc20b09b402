// From the paths the program builds to the paths of Windows.
//
// The program builds DOS-form paths, as RENEGADE.DAT and FBASES.DAT hold
// them: a drive letter and backslashes, which Windows takes as they are.
// - '/' becomes '\';
// - a drive prefix "X:" that the environment variable VELTRASK_DRIVE_X maps
//   becomes that directory, for a board moved from its old disk; an
//   unmapped drive letter is the Windows drive of that letter;
// - the program's bytes are text of the ANSI code page, the one the narrow
//   Win32 calls and the C library's environment use, and become the UTF-16
//   of the wide calls.
// Letter case needs nothing here: Windows finds a name in any letter case
// and keeps the spelling it has on disk.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

// The Windows path of `path`. False (ERROR_INVALID_NAME as the last error)
// when it is empty or is no text of the ANSI code page.
bool host_path_of(const char* path, std::wstring& host);

// ANSI code page text as UTF-16, and back. False when a character has no
// equivalent (and `out` is then empty).
bool wide_of(std::string_view text, std::wstring& out);
bool narrow_of(std::wstring_view text, std::string& out);

// The directory part of a Windows path, without its last separator unless
// that is a root's: "C:\a" for "C:\a\b", "C:\" for "C:\b", "." for "b".
std::wstring host_directory_of(const std::wstring& host);

}  // namespace platform::win32
