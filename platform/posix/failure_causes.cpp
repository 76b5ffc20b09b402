// The one translation of POSIX errors (errno) into the failure causes of
// platform/file_services.h.
#include <cerrno>

#include "platform/shared/failure_record.h"

namespace platform::shared {

namespace {

struct error_cause {
    int error;
    failure_cause cause;
};

// EWOULDBLOCK (EAGAIN on some hosts) is a lock that another open holds: the
// sharing locks of open_shared say so when another program has the file.
constexpr error_cause causes[] = {
    {EWOULDBLOCK, failure_cause::in_use},        {EAGAIN, failure_cause::in_use},
    {EBUSY, failure_cause::in_use},              {ETXTBSY, failure_cause::in_use},
    {ENOENT, failure_cause::not_found},          {ENXIO, failure_cause::not_found},
    {EACCES, failure_cause::access_denied},      {EPERM, failure_cause::access_denied},
    {EROFS, failure_cause::read_only_disk},      {ENOSPC, failure_cause::disk_full},
    {EDQUOT, failure_cause::disk_full},          {EFBIG, failure_cause::too_large},
    {EOVERFLOW, failure_cause::too_large},       {EIO, failure_cause::device_error},
    {ESTALE, failure_cause::device_error},       {EISDIR, failure_cause::is_directory},
    {ENOTDIR, failure_cause::not_directory},     {ENAMETOOLONG, failure_cause::name_too_long},
    {EMFILE, failure_cause::too_many_open},      {ENFILE, failure_cause::too_many_open},
    {ENOMEM, failure_cause::out_of_memory},      {EEXIST, failure_cause::exists},
    {ENOTEMPTY, failure_cause::exists},          {ENOLCK, failure_cause::not_supported},
    {EOPNOTSUPP, failure_cause::not_supported},  {ENOTSUP, failure_cause::not_supported},
    {ENOSYS, failure_cause::not_supported},
};

}  // namespace

failure system_failure() {
    const int error = errno;
    failure translated;
    translated.code = error;
    for (const error_cause& entry : causes) {
        if (entry.error == error) {
            translated.cause = entry.cause;
            break;
        }
    }
    return translated;
}

bool system_has_drive(char) { return false; }

}  // namespace platform::shared
