#include "platform/shared/open_streams.h"

#include <algorithm>
#include <vector>

namespace platform::shared {

namespace {

// In opening order. A run holds a handful of streams at a time.
std::vector<stream*>& registry() {
    static std::vector<stream*> streams;
    return streams;
}

}  // namespace

const std::vector<stream*>& open_streams() { return registry(); }

void register_stream(stream* s) { registry().push_back(s); }

void unregister_stream(stream* s) {
    std::vector<stream*>& streams = registry();
    const auto found = std::find(streams.begin(), streams.end(), s);
    if (found != streams.end()) streams.erase(found);
}

void close_all_streams() {
    std::vector<stream*>& streams = registry();
    while (!streams.empty()) stream_close(streams.front());
}

}  // namespace platform::shared
