/*
 * Stores each file and folder as a starting state plus a list of changes, and rebuilds any prefix
 * of those lists as a real tree. The constructor reads a tree through read_folder, which numbers
 * what it finds and maps device and inode to those numbers; callers then report writes, cuts, name
 * changes and syncs by number. A sync only moves an item's synced count up to the length of its
 * list. write_tree picks a prefix length for each item with reach_of, then write_folder walks down
 * from folder 0 and replays entries and contents up to those lengths.
 */
#include "tests/power_cut/disk_model.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace power_cut {
namespace {

// The model's own file work goes straight to the system, never through the
// program's system-call table.
[[noreturn]] void fail(const std::string& what, const std::string& path) {
    throw std::runtime_error("power cut model: " + what + " \"" + path + "\": " + std::strerror(errno));
}

host_identity identity_of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bytes read_whole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot open", path);
    bytes content;
    unsigned char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            ::close(fd);
            fail("cannot read", path);
        }
        if (got == 0) break;
        content.insert(content.end(), buffer, buffer + got);
    }
    ::close(fd);
    return content;
}

void write_whole(const std::string& path, const bytes& content) {
    // O_EXCL makes an existing file an error, so a tree is never written over an earlier one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot create", path);
    std::size_t done = 0;
    // A write may take only part of the data: of 100 bytes with 60 taken, the next turn starts at
    // byte 60 with 40 left. Empty content skips the loop and leaves an empty file.
    while (done < content.size()) {
        const ssize_t put = ::write(fd, content.data() + done, content.size() - done);
        if (put <= 0) {
            ::close(fd);
            fail("cannot write", path);
        }
        done += static_cast<std::size_t>(put);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) fail("cannot close", path);
}

// How many changes of each file or folder reach the disk under `choice`.
template <typename State>
std::vector<std::size_t> reach_of(const std::vector<State>& states, const cut_choice& choice, std::mt19937_64& random) {
    std::vector<std::size_t> reach;
    reach.reserve(states.size());
    for (const State& state : states) {
        const std::size_t all = state.changes.size();
        std::size_t got = choice.mode == cut_mode::written ? all : state.synced;
        if (choice.mode == cut_mode::mixed) {
            // Two of the three cases weight the ends, the last draws evenly from the whole range.
            // With 2 of 5 changes synced, random() % 4 gives 0 to 3, so 2 to 5 changes reach the
            // disk. The + 1 includes the last change and keeps the divisor above zero when
            // everything is synced.
            switch (random() % 3) {
                case 0: got = state.synced; break;
                case 1: got = all; break;
                default: got = state.synced + static_cast<std::size_t>(random() % (all - state.synced + 1)); break;
            }
        }
        reach.push_back(got);
    }
    return reach;
}

}  // namespace

disk_model::disk_model(const std::string& root) { read_folder(root, ""); }

int disk_model::read_folder(const std::string& path, const std::string& below) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) fail("cannot stat", path);
    // The number is taken before any subfolder is read, so the root gets 0, which write_tree
    // relies on.
    const int number = static_cast<int>(folders_.size());
    folders_.emplace_back();
    folders_.back().path = below;
    folder_numbers_[identity_of(info)] = number;

    DIR* listing = ::opendir(path.c_str());
    if (listing == nullptr) fail("cannot list", path);
    // The names are gathered and the listing closed before going down, so a deep tree does not
    // hold one open descriptor per level.
    std::vector<std::string> names;
    while (const dirent* item = ::readdir(listing)) {
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) names.emplace_back(item->d_name);
    }
    ::closedir(listing);

    for (const std::string& name : names) {
        const std::string full = path + "/" + name;
        // lstat does not follow a symbolic link. Links and other special files match neither
        // branch below, so they are left out of the model and of the trees it writes.
        if (::lstat(full.c_str(), &info) != 0) fail("cannot stat", full);
        if (S_ISDIR(info.st_mode)) {
            const int child = read_folder(full, below.empty() ? name : below + "/" + name);
            // The parent is looked up by number again because the recursive call adds to folders_,
            // which may move its elements; a reference taken earlier would dangle.
            folders_[static_cast<std::size_t>(number)].start[name] = {true, child};
        } else if (S_ISREG(info.st_mode)) {
            // A second name of a file already read is the same file.
            const auto known = file_numbers_.find(identity_of(info));
            int file = 0;
            if (known != file_numbers_.end()) {
                file = known->second;
            } else {
                file = static_cast<int>(files_.size());
                files_.push_back({read_whole(full), {}, 0});
                file_numbers_[identity_of(info)] = file;
            }
            folders_[static_cast<std::size_t>(number)].start[name] = {false, file};
        }
    }
    return number;
}

std::optional<int> disk_model::folder_of(host_identity identity) const {
    const auto found = folder_numbers_.find(identity);
    if (found == folder_numbers_.end()) return std::nullopt;
    return found->second;
}

std::optional<int> disk_model::file_of(host_identity identity) const {
    const auto found = file_numbers_.find(identity);
    if (found == file_numbers_.end()) return std::nullopt;
    return found->second;
}

// An identity seen before is pointed at the new number. The earlier file's state stays in files_
// under its old number, since older folder entries may still lead to it in a tree where the delete
// never reached the disk.
int disk_model::new_file(host_identity identity) {
    const int file = static_cast<int>(files_.size());
    files_.emplace_back();
    file_numbers_[identity] = file;
    return file;
}

void disk_model::written(int file, std::int64_t offset, const void* data, std::size_t size) {
    const auto* first = static_cast<const unsigned char*>(data);
    // The bytes are copied, so the caller may reuse its buffer at once.
    files_.at(static_cast<std::size_t>(file)).changes.push_back({offset, bytes(first, first + size), false});
}

void disk_model::cut(int file, std::int64_t length) {
    files_.at(static_cast<std::size_t>(file)).changes.push_back({length, {}, true});
}

void disk_model::names_changed(const std::vector<name_change>& changes) {
    // Each folder gets one change holding all of its names. Renaming "a" to "b" within folder 0
    // adds one change with two names; moving it from folder 0 to folder 1 adds one change to each,
    // and a cut may then keep either one without the other.
    std::map<int, std::vector<std::pair<std::string, std::optional<int>>>> by_folder;
    for (const name_change& change : changes) by_folder[change.folder].emplace_back(change.name, change.file);
    for (auto& [folder, list] : by_folder) folders_.at(static_cast<std::size_t>(folder)).changes.push_back(std::move(list));
}

std::vector<std::string> disk_model::folders_not_synced() const {
    std::vector<std::string> paths;
    for (const folder_state& state : folders_)
        if (state.synced < state.changes.size()) paths.push_back(state.path);
    return paths;
}

void disk_model::file_synced(int file) {
    file_state& state = files_.at(static_cast<std::size_t>(file));
    state.synced = state.changes.size();
}

void disk_model::folder_synced(int folder) {
    folder_state& state = folders_.at(static_cast<std::size_t>(folder));
    state.synced = state.changes.size();
}

void disk_model::all_synced() {
    for (file_state& state : files_) state.synced = state.changes.size();
    for (folder_state& state : folders_) state.synced = state.changes.size();
}

// Replays the first `changes` changes in order. From "old", a cut to 1 gives "o", and a write of
// "!" at 3 then gives "o", two zero bytes and "!".
bytes disk_model::content_of(const file_state& file, std::size_t changes) const {
    bytes content = file.start;
    for (std::size_t i = 0; i < changes; ++i) {
        const data_change& change = file.changes[i];
        const auto offset = static_cast<std::size_t>(change.offset);
        if (change.cut) {
            // resize covers both directions: a longer length adds zero bytes, as ftruncate does.
            content.resize(offset);
            continue;
        }
        // A write past the end leaves a hole of zero bytes.
        if (content.size() < offset + change.data.size()) content.resize(offset + change.data.size());
        std::copy(change.data.begin(), change.data.end(), content.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return content;
}

disk_model::entries disk_model::entries_of(const folder_state& folder, std::size_t changes) const {
    entries result = folder.start;
    for (std::size_t i = 0; i < changes; ++i) {
        for (const auto& [name, file] : folder.changes[i]) {
            // A later change to the same name wins. Only files are put in here, so the set of
            // folders stays as it was read.
            if (file) result[name] = {false, *file};
            else result.erase(name);
        }
    }
    return result;
}

void disk_model::write_folder(int folder, const std::string& out, const std::vector<std::size_t>& folder_reach,
                              const std::vector<std::size_t>& file_reach) const {
    if (::mkdir(out.c_str(), 0755) != 0) fail("cannot make", out);
    const auto index = static_cast<std::size_t>(folder);
    for (const auto& [name, item] : entries_of(folders_[index], folder_reach[index])) {
        const std::string path = out + "/" + name;
        if (item.folder) {
            write_folder(item.number, path, folder_reach, file_reach);
            continue;
        }
        const auto file = static_cast<std::size_t>(item.number);
        // How far the file got does not depend on the folder, so a name may appear with contents
        // older than the name itself. A file with two names is written out as two separate files.
        write_whole(path, content_of(files_[file], file_reach[file]));
    }
}

void disk_model::write_tree(const std::string& out, const cut_choice& choice) const {
    // The same seed and the same changes give the same tree again. Folders draw from the generator
    // before files, so swapping the two calls below would change which tree a seed stands for.
    std::mt19937_64 random(choice.seed);
    const std::vector<std::size_t> folder_reach = reach_of(folders_, choice, random);
    const std::vector<std::size_t> file_reach = reach_of(files_, choice, random);
    write_folder(0, out, folder_reach, file_reach);
}

}  // namespace power_cut
