/*
 * Joins three resets into one call, so a test cannot restore the calls yet keep remembered
 * directories.
 */
#include "platform/posix/test_reset.h"

#include "platform/posix/directory_spellings.h"
#include "platform/posix/host_path.h"
#include "platform/posix/syscalls.h"

namespace platform::posix {

void reset_for_tests() {
    reset_syscalls();
    forget_directory_spellings();
    forget_resolved_directories();
}

}  // namespace platform::posix
