// What program end needs from the streams: the registry of open streams.
#pragma once

namespace platform::posix {

// Writes out and closes every stream still open, in the order they were opened.
void close_all_streams();

}  // namespace platform::posix
