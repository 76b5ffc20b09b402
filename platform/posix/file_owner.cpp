// stream_take_owner_and_mode on POSIX: the owner, the group, the
// permission bits and the access ACL of the live file, given to the new file
// on its open descriptor, so that the BBS's user can still write the file a
// run as root put in its place.
#include <cerrno>
#include <cstdio>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "platform/posix/opened_file.h"
#include "platform/posix/syscalls.h"
#include "platform/shared/buffered_stream.h"

namespace platform {
namespace {

using posix::syscalls;

// Where Linux keeps a file's POSIX access ACL, in the kernel's own binary
// form: copied byte for byte, it is the same ACL, with no ACL library.
constexpr char access_acl[] = "system.posix_acl_access";

int descriptor_of(stream* s) { return static_cast<int>(shared::buffer_of(s)->handle); }

int failed(stream* made) {
    shared::mark_failed(*shared::buffer_of(made));
    return -1;
}

// The errors that say a file, or its file system, has no ACL at all.
bool no_acl(int error) { return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP; }

// Gives `to` the access ACL of `from`; where `from` has none, `to` keeps
// none either (a default ACL of the folder may have given it one). Notes in
// `changed` whether `to`'s ACL, and with it its mode, was written. False
// when a call failed.
bool copy_access_acl(int from, int to, bool& changed) {
    changed = false;
    std::vector<unsigned char> acl;
    for (;;) {
        const ssize_t size = syscalls().fgetxattr(from, access_acl, nullptr, 0);
        if (size < 0) {
            if (!no_acl(errno)) return false;
            changed = syscalls().fremovexattr(to, access_acl) == 0;
            return changed || no_acl(errno);
        }
        acl.resize(static_cast<std::size_t>(size));
        const ssize_t got = syscalls().fgetxattr(from, access_acl, acl.data(), acl.size());
        if (got >= 0) {
            acl.resize(static_cast<std::size_t>(got));
            break;
        }
        // It grew between the two calls: ask its size again.
        if (errno != ERANGE) return false;
    }
    changed = true;
    return syscalls().fsetxattr(to, access_acl, acl.data(), acl.size(), 0) == 0;
}

void name_user(uid_t user, char* holder, std::size_t holder_size) {
    char buffer[4096];
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(user, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        std::snprintf(holder, holder_size, "%s", found->pw_name);
    else
        std::snprintf(holder, holder_size, "user %lu", static_cast<unsigned long>(user));
}

void name_group(gid_t group, char* holder, std::size_t holder_size) {
    char buffer[4096];
    struct group entry;
    struct group* found = nullptr;
    if (getgrgid_r(group, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        std::snprintf(holder, holder_size, "%s", found->gr_name);
    else
        std::snprintf(holder, holder_size, "%lu", static_cast<unsigned long>(group));
}

}  // namespace

int stream_take_owner_and_mode(stream* made, stream* live, char* holder, std::size_t holder_size) {
    if (made == nullptr || live == nullptr || holder == nullptr || holder_size == 0) return -1;
    holder[0] = '\0';
    const int to = descriptor_of(made), from = descriptor_of(live);
    struct stat wanted, had;
    if (!posix::opened_file_info(live, wanted) && syscalls().fstat(from, &wanted) != 0) return failed(made);
    if (!posix::opened_file_info(made, had) && syscalls().fstat(to, &had) != 0) return failed(made);
    // What follows may change the file's owner, group, ACL and mode.
    posix::forget_opened_file_info(made);

    const bool owner_differs = wanted.st_uid != had.st_uid;
    const bool chowned = owner_differs || wanted.st_gid != had.st_gid;
    if (chowned && syscalls().fchown(to, wanted.st_uid, wanted.st_gid) != 0) {
        // Only root may give a file away, and an owner only to a group of
        // its own (EINVAL: an owner or group that a user namespace does not
        // map, which no process in it may give either).
        if (errno != EPERM && errno != EINVAL) return failed(made);
        if (owner_differs) {
            name_user(wanted.st_uid, holder, holder_size);
            return owner_refused;
        }
        name_group(wanted.st_gid, holder, holder_size);
        return group_refused;
    }
    bool acl_changed = false;
    if (!copy_access_acl(from, to, acl_changed)) return failed(made);
    // The mode last: a change of owner clears the set-user-ID and
    // set-group-ID bits, and a change of ACL sets the group's bits (its
    // mask). Left alone where it is right already, as on a share that shows
    // one mode for every file.
    const mode_t mode = wanted.st_mode & 07777;
    if ((chowned || acl_changed || (had.st_mode & 07777) != mode) && syscalls().fchmod(to, mode) != 0)
        return failed(made);
    return owner_taken;
}

}  // namespace platform
