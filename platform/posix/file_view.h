// The guard behind the copies from a mapped view (platform/shared/file_view.h).
#pragma once

#include "platform/shared/file_view.h"

namespace platform::posix {

// Makes sure the bus-error guard is in place before a view is first used.
void install_view_guard();

}  // namespace platform::posix
