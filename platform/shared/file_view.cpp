#include "platform/shared/file_view.h"

namespace platform {

int view_copy(const file_view* view, std::int64_t offset, void* buffer, std::size_t size) {
    if (view == nullptr || view->bytes == nullptr || buffer == nullptr || offset < 0) return -1;
    const auto start = static_cast<std::uint64_t>(offset);
    if (start > view->length || size > view->length - start) return -1;
    if (size == 0) return 0;
    return shared::guarded_copy(buffer, view->bytes + start, size);
}

}  // namespace platform
