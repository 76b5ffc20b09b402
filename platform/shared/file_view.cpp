#include "platform/shared/file_view.h"

#include "platform/shared/failure_record.h"

namespace platform {

namespace {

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

}  // namespace platform
