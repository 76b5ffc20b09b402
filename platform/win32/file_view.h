// The guard behind the copies from a mapped view (platform/shared/file_view.h).
#pragma once

#include "platform/shared/file_view.h"

namespace platform::win32 {

// Makes sure the in-page-error guard is in place before a view is first used.
void install_view_guard();

}  // namespace platform::win32
