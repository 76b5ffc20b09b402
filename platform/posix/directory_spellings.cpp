// The learned spellings of a few directories, each checked against the
// directory's stamp before it is used.
#include "platform/posix/directory_spellings.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/stat.h>

#include "platform/posix/directory_listing.h"
#include "platform/posix/syscalls.h"
#include "platform/shared/code_page_437.h"
#include "platform/shared/name_match.h"

namespace platform::posix {

namespace {

using shared::ascii_lower;
using shared::names_equal_ignoring_case;

constexpr std::size_t directories_kept = 4;

struct directory_stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modified_ns = 0;
    std::int64_t size = 0;
    friend bool operator==(const directory_stamp&, const directory_stamp&) = default;
};

struct learned_directory {
    std::string path;                   // the host directory, as the lookups name it
    directory_stamp stamp;              // the directory when its names were last known to be right
    std::string names;                  // every entry's name, each ended by a zero byte
    std::vector<std::uint32_t> order;   // where each name starts, sorted case-blind, then byte by byte
};

std::vector<learned_directory> learned;  // the most recently used first

const char* directory_or_current(const std::string& directory) {
    return directory.empty() ? "." : directory.c_str();
}

bool stamp_directory(const std::string& directory, directory_stamp& stamp) {
    struct stat info;
    if (syscalls().stat(directory_or_current(directory), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.size = info.st_size;
    return true;
}

// -1, 0 or 1 as `a` sorts before, with or after `b` ignoring ASCII case.
int compare_ignoring_case(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(ascii_lower(a[i]));
        const auto y = static_cast<unsigned char>(ascii_lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The order of the learned names: case-blind, and among names equal but for
// case, byte by byte, so the first of them is the one a lookup picks.
bool sorts_before(std::string_view a, std::string_view b) {
    const int blind = compare_ignoring_case(a, b);
    return blind != 0 ? blind < 0 : a < b;
}

std::string_view name_at(const learned_directory& directory, std::uint32_t offset) {
    return std::string_view(directory.names.data() + offset);
}

bool list_directory(learned_directory& directory) {
    directory.names.clear();
    directory.order.clear();
    const bool ok = for_each_entry(directory.path, [&](const char* name) {
        directory.order.push_back(static_cast<std::uint32_t>(directory.names.size()));
        directory.names.append(name);
        directory.names.push_back('\0');
    });
    std::sort(directory.order.begin(), directory.order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return sorts_before(name_at(directory, a), name_at(directory, b));
    });
    return ok;
}

// The directory's learned names, brought to the front of the list; nullptr
// when the directory cannot be read. A directory that changed since its
// names were learned is listed afresh.
learned_directory* current_names_of(const std::string& path) {
    directory_stamp now;
    if (!stamp_directory(path, now)) return nullptr;
    auto found = std::find_if(learned.begin(), learned.end(),
                              [&](const learned_directory& known) { return known.path == path; });
    if (found == learned.end()) {
        if (learned.size() == directories_kept) learned.pop_back();
        learned.insert(learned.begin(), learned_directory{path, {}, {}, {}});
    } else {
        std::rotate(learned.begin(), found, found + 1);
        if (learned.front().stamp == now) return &learned.front();
    }
    learned_directory& directory = learned.front();
    directory.stamp = now;
    if (!list_directory(directory)) {
        learned.erase(learned.begin());
        return nullptr;
    }
    return &directory;
}

// The learned directory that holds the entry at `path`, when its names are
// known; nullptr otherwise. `name` is set to the entry's name.
// The directory ("" for the current one) and the name of the entry at `path`.
void split_entry_path(const std::string& path, std::string& directory, std::string& name) {
    const std::size_t slash = path.rfind('/');
    directory = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

learned_directory* learned_holder_of(const std::string& path, std::string& name) {
    std::string directory;
    split_entry_path(path, directory, name);
    for (learned_directory& known : learned)
        if (known.path == directory) return &known;
    return nullptr;
}

std::vector<std::uint32_t>::iterator position_of(learned_directory& directory, std::string_view name) {
    return std::lower_bound(directory.order.begin(), directory.order.end(), name,
                            [&](std::uint32_t offset, std::string_view wanted) {
                                return sorts_before(name_at(directory, offset), wanted);
                            });
}

// The first learned name that does not sort before `name` ignoring case.
std::vector<std::uint32_t>::iterator first_from_ignoring_case(learned_directory& directory, std::string_view name) {
    return std::lower_bound(directory.order.begin(), directory.order.end(), name,
                            [&](std::uint32_t offset, std::string_view wanted) {
                                return compare_ignoring_case(name_at(directory, offset), wanted) < 0;
                            });
}

// The first learned name that matches `name` ignoring case; the end of
// the order when none does.
std::vector<std::uint32_t>::iterator first_match_ignoring_case(learned_directory& directory, std::string_view name) {
    const auto first = first_from_ignoring_case(directory, name);
    if (first == directory.order.end() || !names_equal_ignoring_case(name_at(directory, *first), name))
        return directory.order.end();
    return first;
}

// After the layer's own change the directory's new stamp is taken as the
// one that its learned names are right for.
void restamp(learned_directory& directory) {
    if (!stamp_directory(directory.path, directory.stamp)) directory.stamp = {};
}

// The learned name that is `name` exactly, else the first that matches it
// ignoring case; empty when none does.
std::string listed_match(learned_directory& directory, std::string_view name) {
    const auto exact = position_of(directory, name);
    if (exact != directory.order.end() && name_at(directory, *exact) == name) return std::string(name);
    const auto first = first_match_ignoring_case(directory, name);
    return first == directory.order.end() ? std::string() : std::string(name_at(directory, *first));
}

// A name up to its last '.', or the whole name when it has none.
std::string_view base_name_of(std::string_view name) { return name.substr(0, name.rfind('.')); }

// Whether an entry's base name is `base`, ignoring case. The names that
// begin with `base` lie side by side in the learned order, from the first
// that does not sort before it.
bool holds_base_name(learned_directory& directory, std::string_view base) {
    for (auto at = first_from_ignoring_case(directory, base); at != directory.order.end(); ++at) {
        const std::string_view name = name_at(directory, *at);
        if (name.size() < base.size() || !names_equal_ignoring_case(name.substr(0, base.size()), base)) return false;
        if (base_name_of(name).size() == base.size()) return true;
    }
    return false;
}

}  // namespace

std::string case_blind_match(const std::string& directory, std::string_view component) {
    learned_directory* names = current_names_of(directory);
    if (names == nullptr) return {};
    const auto first = first_match_ignoring_case(*names, component);
    if (first != names->order.end()) return std::string(name_at(*names, *first));
    // Names from the board's files are code page 437; a copy that passed
    // through NTFS, dosemu2 or a Samba share holds them in UTF-8.
    const std::string utf8 = shared::utf8_of_cp437(component);
    return utf8 == component ? std::string() : listed_match(*names, utf8);
}

std::string spelling_of_new_entry(const std::string& directory, std::string_view name) {
    const std::string utf8 = shared::utf8_of_cp437(name);
    if (utf8 == name) return utf8;
    learned_directory* names = current_names_of(directory);
    if (names == nullptr || holds_base_name(*names, base_name_of(name)) || !holds_base_name(*names, base_name_of(utf8)))
        return std::string(name);
    return utf8;
}

namespace {

struct device_matching {
    dev_t device;
    bool ignores_case;
};
std::vector<device_matching> devices_tried;

// What on_disk_spelling found of the device; nullptr where it has not tried it.
device_matching* tried_device(dev_t device) {
    const auto found = std::find_if(devices_tried.begin(), devices_tried.end(),
                                    [&](const device_matching& known) { return known.device == device; });
    return found == devices_tried.end() ? nullptr : &*found;
}

std::string with_case_turned(std::string_view name) {
    std::string turned(name);
    for (char& c : turned) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return turned;
}

}  // namespace

std::string on_disk_spelling(const std::string& directory, std::string_view name, const struct stat& info) {
    const std::string turned = with_case_turned(name);
    if (turned == name) return std::string(name);
    const device_matching* tried = tried_device(info.st_dev);
    if (tried == nullptr) {
        std::string other = directory;
        if (!other.empty() && other.back() != '/') other += '/';
        other += turned;
        struct stat seen;
        const bool same_file = syscalls().lstat(other.c_str(), &seen) == 0 && seen.st_dev == info.st_dev &&
                               seen.st_ino == info.st_ino;
        devices_tried.push_back({info.st_dev, same_file});
        tried = &devices_tried.back();
    }
    if (!tried->ignores_case) return std::string(name);
    // A name the listing holds exactly is its own spelling (a hard link of
    // another case made the probe above find the same file).
    learned_directory* names = current_names_of(directory);
    if (names == nullptr) return std::string(name);
    const auto exact = position_of(*names, name);
    if (exact != names->order.end() && name_at(*names, *exact) == name) return std::string(name);
    std::string listed = case_blind_match(directory, name);
    return listed.empty() ? std::string(name) : listed;
}

bool listing_lacks(const std::string& path, const struct stat& info) {
    const device_matching* tried = tried_device(info.st_dev);
    if (tried == nullptr || !tried->ignores_case) return false;
    std::string directory;
    std::string name;
    split_entry_path(path, directory, name);
    learned_directory* names = current_names_of(directory);
    return names != nullptr && first_match_ignoring_case(*names, name) == names->order.end();
}

namespace {

learned_directory* enter_added(const std::string& path) {
    std::string name;
    learned_directory* directory = learned_holder_of(path, name);
    if (directory == nullptr || name.empty()) return nullptr;
    const auto at = position_of(*directory, name);
    if (at == directory->order.end() || name_at(*directory, *at) != name) {
        const auto offset = static_cast<std::uint32_t>(directory->names.size());
        directory->names.append(name);
        directory->names.push_back('\0');
        directory->order.insert(at, offset);
    }
    return directory;
}

learned_directory* enter_removed(const std::string& path) {
    std::string name;
    learned_directory* directory = learned_holder_of(path, name);
    if (directory == nullptr || name.empty()) return nullptr;
    auto at = position_of(*directory, name);
    if (at == directory->order.end() || name_at(*directory, *at) != name) {
        // A removal that succeeded under a spelling the listing lacks was
        // matched by the file system ignoring case: the entry gone is the
        // listing's case-blind match, which must no longer be found.
        at = first_match_ignoring_case(*directory, name);
        if (at == directory->order.end()) return directory;
    }
    directory->order.erase(at);
    return directory;
}

}  // namespace

void note_entry_added(const std::string& path) {
    if (learned_directory* directory = enter_added(path)) restamp(*directory);
}

void note_entry_removed(const std::string& path) {
    if (learned_directory* directory = enter_removed(path)) restamp(*directory);
}

void note_entry_renamed(const std::string& from, const std::string& to) {
    learned_directory* left = enter_removed(from);
    learned_directory* entered = enter_added(to);
    if (left != nullptr) restamp(*left);
    if (entered != nullptr && entered != left) restamp(*entered);
}

void forget_directory_spellings() {
    learned.clear();
    devices_tried.clear();
}

}  // namespace platform::posix
