// A file's stamp from what GetFileInformationByHandle reported: the volume's
// serial number and the file index say which file it is, whatever the
// spelling of its path.
#pragma once

#include <windows.h>

#include "platform/file_services.h"

namespace platform::win32 {

inline std::uint64_t join_words(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

inline file_stamp stamp_of(const BY_HANDLE_FILE_INFORMATION& information) {
    file_stamp stamp;
    stamp.size = static_cast<std::int64_t>(join_words(information.nFileSizeHigh, information.nFileSizeLow));
    // FILETIME counts 100-nanosecond steps since 1601; the stamp counts
    // nanoseconds since 1970, as on POSIX.
    constexpr std::int64_t steps_from_1601_to_1970 = 116'444'736'000'000'000;
    const auto steps = static_cast<std::int64_t>(
        join_words(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime));
    stamp.modified_ns = (steps - steps_from_1601_to_1970) * 100;
    stamp.device = information.dwVolumeSerialNumber;
    stamp.inode = join_words(information.nFileIndexHigh, information.nFileIndexLow);
    return stamp;
}

}  // namespace platform::win32
