// What a disk may hold after a power cut, recorded while a program runs.
//
// The model starts from a tree of folders and files, all taken to be on
// stable storage. From then on it keeps, for every file, its content as
// written and how much of that was synced, and for every folder, its entries
// (names of files and folders) as changed and how much of that was synced.
// A file is a list of changes (writes and cuts) made to its starting bytes; a
// folder is a list of changes (names made, moved and removed) made to its
// starting entries. A sync of a file or folder marks all of its changes so
// far as on disk; nothing else does.
//
// After a cut, each file and each folder holds its changes up to some point
// at or after its last sync: its last synced state, its last written state,
// or one in between. Files and folders are taken independently of each
// other. So a name made but never synced in its folder may be gone, and a
// file whose data was never synced holds nothing or its data as of some
// earlier write. That is weaker than any common file system gives (ext4
// keeps a rename atomic across folders, and commits metadata in order): a
// program that survives every such tree survives those file systems.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace power_cut {

using bytes = std::vector<unsigned char>;

// How far each file and folder got: how many of its changes reached the disk.
enum class cut_mode {
    synced,   // every one as last synced: everything unsynced is lost
    written,  // every one as last written
    mixed,    // each one at random: as synced, as written, or in between
};

struct cut_choice {
    cut_mode mode = cut_mode::synced;
    std::uint64_t seed = 0;  // for mixed
};

// Where a host file or folder is: its device and inode.
struct host_identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator<(const host_identity& other) const {
        return std::pair(device, inode) < std::pair(other.device, other.inode);
    }
};

// One name in a folder: made (or moved there) for `file`, or removed.
struct name_change {
    int folder = 0;
    std::string name;
    std::optional<int> file;  // none: removed
};

class disk_model {
public:
    // Reads the tree below `root` (regular files and folders) as it stands.
    // Throws std::runtime_error when it cannot.
    explicit disk_model(const std::string& root);

    // The model's number of a folder or file of the tree; none for one the
    // model does not hold (outside the tree, or made after a folder that it
    // does not hold).
    std::optional<int> folder_of(host_identity identity) const;
    std::optional<int> file_of(host_identity identity) const;

    // A new, empty file with this identity (an identity that an earlier,
    // deleted file had is now this one's).
    int new_file(host_identity identity);

    void written(int file, std::int64_t offset, const void* data, std::size_t size);
    void cut(int file, std::int64_t length);
    // Name changes of one system call; those in one folder reach the disk
    // together (a rename within a folder is atomic).
    void names_changed(const std::vector<name_change>& changes);

    // The folders (as paths below the tree, "" for its root) holding a name
    // made, moved or removed since their last sync.
    std::vector<std::string> folders_not_synced() const;

    void file_synced(int file);
    void folder_synced(int folder);
    void all_synced();

    // Writes the tree that the cut `choice` leaves into `out` (a folder to
    // be made). Throws std::runtime_error when it cannot.
    void write_tree(const std::string& out, const cut_choice& choice) const;

private:
    struct data_change {
        std::int64_t offset = 0;  // for a write
        bytes data;               // empty with cut set: a cut to `offset`
        bool cut = false;
    };
    struct file_state {
        bytes start;
        std::vector<data_change> changes;
        std::size_t synced = 0;  // changes on disk
    };
    struct entry {
        bool folder = false;
        int number = 0;  // into folders_ or files_
    };
    using entries = std::map<std::string, entry>;
    struct folder_state {
        std::string path;  // below the tree
        entries start;
        std::vector<std::vector<std::pair<std::string, std::optional<int>>>> changes;
        std::size_t synced = 0;
    };

    int read_folder(const std::string& path, const std::string& below);
    bytes content_of(const file_state& file, std::size_t changes) const;
    entries entries_of(const folder_state& folder, std::size_t changes) const;
    void write_folder(int folder, const std::string& out, const std::vector<std::size_t>& folder_reach,
                      const std::vector<std::size_t>& file_reach) const;

    std::vector<file_state> files_;
    std::vector<folder_state> folders_;  // the root is 0
    std::map<host_identity, int> file_numbers_;
    std::map<host_identity, int> folder_numbers_;
};

}  // namespace power_cut
