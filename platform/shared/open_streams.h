// The registry of open streams, which program end writes out and closes.
#pragma once

#include <vector>

#include "platform/file_services.h"

namespace platform::shared {

// open_shared enters each stream it makes; stream_close takes it out.
void register_stream(stream* s);
void unregister_stream(stream* s);

// The streams open now, in the order they were opened.
const std::vector<stream*>& open_streams();

// Writes out and closes every stream still open, in the order they were opened.
void close_all_streams();

}  // namespace platform::shared
