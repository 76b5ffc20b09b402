// From the paths the program builds to the paths of Windows.
//
// The program builds DOS-form paths, as RENEGADE.DAT and FBASES.DAT hold
// them: a drive letter and backslashes, which Windows takes as they are.
// - '/' becomes '\';
// - a drive prefix "X:" that the environment variable VELTRASK_DRIVE_X maps
//   becomes that directory, for a board moved from its old disk; an
//   unmapped drive letter is the Windows drive of that letter;
// - the program's bytes are text of code page 437, the OEM code page of the
//   DOS that wrote Renegade's files (byte 0x9A is U+00DC, Ü), and become the
//   UTF-16 of the wide calls. Not the ANSI code page: in Windows-1252 0x9A
//   is š. What comes back from Windows (names found in a folder, the
//   environment, the current directory) is turned into code page 437 too,
//   so that every path the program joins is of one code page.
// Letter case needs nothing here: Windows finds a name in any letter case
// and keeps the spelling it has on disk.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

// The Windows path of `path`. False (ERROR_INVALID_NAME as the last error)
// when it is empty.
bool host_path_of(const char* path, std::wstring& host);

// Code page 437 text as UTF-16, and back; bytes below 0x80 are ASCII. False
// when a character has no byte in code page 437 (and `out` is then empty).
std::wstring wide_of(std::string_view text);
bool narrow_of(std::wstring_view text, std::string& out);

// The full path of a Windows path (GetFullPathNameW): a relative one
// names another place once the current directory has changed. False on
// failure.
bool full_path_of(const std::wstring& host, std::wstring& full);

// The directory part of a Windows path, without its last separator unless
// that is a root's: "C:\a" for "C:\a\b", "C:\" for "C:\b", "." for "b".
std::wstring host_directory_of(const std::wstring& host);

}  // namespace platform::win32
