// write_standard on POSIX: whole writes to descriptors 1 and 2, and SIGPIPE
// ignored, so that a reader that went away (`veltrask --check --list | head`)
// makes the write fail with EPIPE, which the caller reports, instead of
// ending the process by a signal.
#include <cerrno>
#include <csignal>

#include <unistd.h>

#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "platform/shared/failure_record.h"

namespace platform {

int write_standard(int which, const void* bytes, std::size_t size) {
    if (which != standard_output && which != standard_error) {
        errno = EINVAL;
        shared::note_system_failure();
        return -1;
    }
    static const bool pipe_signal_ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)pipe_signal_ignored;
    const auto* next = static_cast<const unsigned char*>(bytes);
    while (size > 0) {
        const ssize_t written = posix::syscalls().write(which, next, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            shared::note_system_failure();
            return -1;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace platform
