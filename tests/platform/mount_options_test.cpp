// Which mount of /proc/self/mountinfo holds a file, and whether its options
// keep byte-range locks on this machine: the lock options of CIFS and NFS,
// the same words where they mean nothing, escaped mount points, the file's
// device before its path, the longest mount point, bind mounts and mounts
// hidden by later ones.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/mount_options.h"

namespace platform_tests {
namespace {

using platform::failure_cause;
using platform::posix::local_locks_in;

constexpr char root_line[] = "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw,errors=remount-ro\n";

// A share at `mount_point` on device 0:`minor`, of `type`, with the file
// system's options `options`.
std::string share_line(const std::string& mount_point, int minor, const std::string& type,
                       const std::string& options) {
    return "101 22 0:" + std::to_string(minor) + " / " + mount_point + " rw,relatime shared:60 master:3 - " + type +
           " //files/bbs " + options + "\n";
}

const std::string cifs_options = "rw,vers=3.1.1,cache=strict,username=sysop,uid=0,noforceuid,soft,nounix,serverino";
const std::string nfs_options = "rw,vers=4.2,rsize=1048576,wsize=1048576,namlen=255,hard,proto=tcp,timeo=600,retrans=2,"
                                "sec=sys,clientaddr=10.0.0.9";

TEST(mount_options, the_lock_options_of_the_mount_that_holds_the_file) {
    struct mount_case {
        const char* name;
        std::string mountinfo;
        unsigned minor;    // of the file's device, major 0
        const char* path;  // the file's
        failure_cause expected;
    };
    const mount_case cases[] = {
        {"cifs with nobrl", root_line + share_line("/srv/bbs", 55, "cifs", cifs_options + ",nobrl,actimeo=1"), 55,
         "/srv/bbs/DATA/FBASES.DAT", failure_cause::locks_local_nobrl},
        {"nobrl last", root_line + share_line("/srv/bbs", 55, "cifs", cifs_options + ",nobrl"), 55,
         "/srv/bbs/FBASES.DAT", failure_cause::locks_local_nobrl},
        {"smb3 with nobrl", root_line + share_line("/srv/bbs", 55, "smb3", "nobrl," + cifs_options), 55,
         "/srv/bbs/FBASES.DAT", failure_cause::locks_local_nobrl},
        {"cifs without nobrl", root_line + share_line("/srv/bbs", 55, "cifs", cifs_options + ",nobrlx,brl"), 55,
         "/srv/bbs/FBASES.DAT", failure_cause::unknown},
        {"nfs4 local_lock=posix", root_line + share_line("/mnt/nfs", 56, "nfs4", nfs_options + ",local_lock=posix"),
         56, "/mnt/nfs/FBASES.DAT", failure_cause::locks_local_posix},
        {"nfs local_lock=all", root_line + share_line("/mnt/nfs", 56, "nfs", "local_lock=all," + nfs_options), 56,
         "/mnt/nfs/FBASES.DAT", failure_cause::locks_local_all},
        {"nfs local_lock=flock", root_line + share_line("/mnt/nfs", 56, "nfs", nfs_options + ",local_lock=flock"), 56,
         "/mnt/nfs/FBASES.DAT", failure_cause::unknown},
        {"nfs4 local_lock=none", root_line + share_line("/mnt/nfs", 56, "nfs4", nfs_options + ",local_lock=none"), 56,
         "/mnt/nfs/FBASES.DAT", failure_cause::unknown},
        {"the words on another file system", root_line + share_line("/mnt/disk", 57, "ext4", "rw,nobrl,local_lock=all"),
         57, "/mnt/disk/FBASES.DAT", failure_cause::unknown},
        {"on a plain disk", root_line, 2, "/home/sysop/bbs/FBASES.DAT", failure_cause::unknown},
        {"an escaped mount point", root_line + share_line("/mnt/my\\040bbs\\134files", 58, "cifs", "rw,nobrl"), 3,
         "/mnt/my bbs\\files/FBASES.DAT", failure_cause::locks_local_nobrl},
        {"not the escape spelled out", root_line + share_line("/mnt/my\\040bbs", 58, "cifs", "rw,nobrl"), 3,
         "/mnt/my\\040bbs/FBASES.DAT", failure_cause::unknown},
        // With no line of the file's device (a subvolume's own number, say),
        // the longest mount point that holds the path.
        {"a disk mounted inside the share",
         root_line + share_line("/srv", 55, "cifs", "rw,nobrl") + share_line("/srv/local", 59, "ext4", "rw"), 3,
         "/srv/local/FBASES.DAT", failure_cause::unknown},
        {"the share beside it",
         root_line + share_line("/srv", 55, "cifs", "rw,nobrl") + share_line("/srv/local", 59, "ext4", "rw"), 3,
         "/srv/locale/FBASES.DAT", failure_cause::locks_local_nobrl},
        // The device wins over the path, which a link may have led elsewhere.
        {"the file's device", root_line + share_line("/srv/bbs", 55, "cifs", "rw,nobrl"), 55,
         "/home/sysop/bbs/FBASES.DAT", failure_cause::locks_local_nobrl},
        {"the device's mount, not one above it", share_line("/srv/bbs", 55, "cifs", "rw") + share_line("/srv", 59, "cifs", "rw,nobrl"),
         55, "/srv/bbs/FBASES.DAT", failure_cause::unknown},
        // A bind mount of the share's folder: the same device twice.
        {"a bind mount",
         root_line + share_line("/srv/bbs", 55, "cifs", "rw,nobrl") +
             "120 22 0:55 /DATA /home/sysop/data rw,relatime shared:60 - cifs //files/bbs rw,nobrl\n",
         55, "/home/sysop/data/FBASES.DAT", failure_cause::locks_local_nobrl},
        // A later mount at the same point hides the earlier one.
        {"a share mounted over another",
         root_line + share_line("/srv/bbs", 55, "cifs", "rw,nobrl") + share_line("/srv/bbs", 60, "nfs4", "rw,local_lock=none"),
         3, "/srv/bbs/FBASES.DAT", failure_cause::unknown},
        {"a broken line", "101 22 0:55 / /srv/bbs rw,relatime - cifs\n" + share_line("/srv", 59, "cifs", "rw,nobrl"), 55,
         "/srv/bbs/FBASES.DAT", failure_cause::locks_local_nobrl},
        {"no table at all", "", 55, "/srv/bbs/FBASES.DAT", failure_cause::unknown},
    };
    for (const mount_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(local_locks_in(c.mountinfo, 0, c.minor, c.path), c.expected);
    }
}

}  // namespace
}  // namespace platform_tests
