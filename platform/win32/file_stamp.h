// What the layer asks of an open file on Win32: its attributes, its names,
// which file it is and its stamp.
//
// GetFileInformationByHandle would answer all of it in one call, but it
// asks for the volume's serial number each time, and on wine that is a
// round trip to its mount manager, slower than the open itself. So the
// length, the times, the attributes and the file index are asked of the
// file alone, and the serial number once a volume: a file's volume is the
// one its path lies on (GetVolumePathNameW), and the serial number of each
// volume met, and of each folder whose files were stamped, is kept for the
// rest of the run: the files of one folder ask for their volume once.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <string>

#include "platform/file_services.h"

namespace platform::win32 {

inline std::uint64_t join_words(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// The file's attributes. False, with the last error set, on failure.
bool attributes_of(HANDLE file, DWORD& attributes);

// The file's attributes, length and times, asked of the open file itself
// (its basic and its standard information). False, with the last
// error set, on failure.
bool open_information_of(HANDLE file, FILE_NETWORK_OPEN_INFORMATION& information);

// How many names the file has on its volume. False on failure.
bool names_of(HANDLE file, DWORD& names);

// Which file it is: its volume's serial number and its index there.
// `host` is the path it was opened by. False on failure.
bool identity_of(HANDLE file, const std::wstring& host, std::uint64_t& device, std::uint64_t& inode);

// A handle for questions about the entry at `host` itself: no access to its
// data, every other open allowed, directories included. INVALID_HANDLE_VALUE
// on failure.
HANDLE open_for_query(const std::wstring& host);

// The stamp of the file opened by the path `host`. False on failure.
bool stamp_of(HANDLE file, const std::wstring& host, file_stamp& stamp);

// The same, and how many names the file has on its volume, from the same
// asks. False on failure.
bool stamp_and_names_of(HANDLE file, const std::wstring& host, file_stamp& stamp, DWORD& names);

// The stamp of a file whose length and times are `information` and whose
// identity is `device` and `inode`.
file_stamp stamp_from(const FILE_NETWORK_OPEN_INFORMATION& information, std::uint64_t device, std::uint64_t inode);

// Forgets the serial numbers met so far (between tests).
void forget_volume_serials();

}  // namespace platform::win32
