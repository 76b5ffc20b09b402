// What fstat said of a stream's file as the stream was opened, kept for a
// stream that denies others, while it has moved no byte (by a transfer or
// through its view) and changed nothing of the file: the stamp, the length
// and the owner that a run takes right after an open then cost no call of
// their own. Taken before the
// sharing lock, it can only be older than the file the stream reads, never
// newer, so a stamp of it still shows any change made since the open.
#pragma once

#include <sys/stat.h>

#include "platform/file_services.h"

namespace platform::posix {

// The kept stat of the stream's file into `info`; false when none is kept.
bool opened_file_info(stream* s, struct stat& info);

// Forgets the kept stat: the caller is about to change the file.
void forget_opened_file_info(stream* s);

}  // namespace platform::posix
