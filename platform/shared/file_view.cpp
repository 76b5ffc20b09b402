#include "platform/shared/file_view.h"

#include <algorithm>

#include "platform/shared/failure_record.h"

namespace platform {

namespace {

// The unit in which the processor's caches load memory.
constexpr std::size_t cache_line_size = 64;

int view_failure(failure_cause cause) {
    shared::note_failure({cause});
    return -1;
}

}  // namespace

int view_copy(const file_view* view, std::int64_t offset, void* buffer, std::size_t size) {
    if (view == nullptr || view->bytes == nullptr || buffer == nullptr || offset < 0)
        return view_failure(failure_cause::unknown);
    const auto start = static_cast<std::uint64_t>(offset);
    if (start > view->length || size > view->length - start) return view_failure(failure_cause::unknown);
    if (size == 0) return 0;
    // A page that cannot be read: the disk failed, or the file was cut short.
    if (shared::guarded_copy(buffer, view->bytes + start, size) != 0) return view_failure(failure_cause::device_error);
    return 0;
}

void view_prefetch(const file_view* view, std::int64_t offset, std::size_t size) {
    if (view == nullptr || view->bytes == nullptr || offset < 0) return;
    const auto start = static_cast<std::uint64_t>(offset);
    if (start >= view->length) return;
    const std::uint64_t end = start + std::min<std::uint64_t>(size, view->length - start);
    // The view starts on a page, so the lines of the file are the cache's.
    // A prefetch never faults: a page lost since the mapping costs nothing.
    for (std::uint64_t line = start - start % cache_line_size; line < end; line += cache_line_size)
        __builtin_prefetch(view->bytes + line);
}

}  // namespace platform
