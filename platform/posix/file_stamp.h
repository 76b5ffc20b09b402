// A file's stamp from what stat or fstat reported.
#pragma once

#include <sys/stat.h>

#include "platform/file_services.h"

namespace platform::posix {

inline file_stamp stamp_of(const struct stat& info) {
    file_stamp stamp;
    stamp.size = info.st_size;
    stamp.modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    return stamp;
}

}  // namespace platform::posix
