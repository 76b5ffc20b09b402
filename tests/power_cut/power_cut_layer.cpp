/*
 * Replaces entries of the program's system-call table with functions that also report to a
 * disk_model what the calls do to one tree. install_layer reads the tree, saves the old table in
 * `inner` and puts the layer's functions in place. A call that changes or syncs the tree first
 * counts an event, then runs through `inner`, and the model is updated only if it succeeded. When
 * the count reaches settings.cut_at, or at exit if it never did, cut_now writes out the trees the
 * model allows and ends the process.
 */
#include "tests/power_cut/power_cut_layer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include "platform/posix/syscalls.h"
#include "tests/power_cut/disk_model.h"

namespace power_cut {
namespace {

using platform::posix::syscall_table;
using platform::posix::syscalls;

layer_settings settings;
std::unique_ptr<disk_model> model;
syscall_table inner{};  // the entries the layer passes calls on to
// Events begun so far. The log's line numbers and settings.cut_at use this same count, so a number
// from a log can be used to choose a cut.
long events = 0;
bool cut_made = false;
std::FILE* log_file = nullptr;
std::FILE* unsynced_file = nullptr;

// A descriptor the program opened on something of the tree.
struct opened {
    bool folder = false;
    int number = 0;
    std::string path;
};
// Holds only descriptors of files and folders the model knows. For any other descriptor the layer
// passes calls straight on, without counting them.
std::map<int, opened> descriptors;

[[noreturn]] void give_up(const std::string& what) {
    std::fprintf(stderr, "power cut layer: %s\n", what.c_str());
    // _Exit skips the atexit handlers, so no trees are written from a model that has gone wrong.
    std::_Exit(98);
}

host_identity identity_of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// The folder that holds `path` and the name in it, where the folder is the
// tree's.
struct place {
    int folder = 0;
    std::string name;
};

// Splits at the last slash: "x/b" gives folder "x" and name "b", "b" alone gives folder ".", and
// "/b" gives folder "/". The folder is matched by device and inode, so different spellings of one
// path find the same folder. None means the folder is missing or not the tree's.
std::optional<place> place_of(const char* path) {
    const std::string text(path);
    const std::size_t slash = text.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
    struct stat info;
    if (::stat(parent.c_str(), &info) != 0) return std::nullopt;
    const std::optional<int> folder = model->folder_of(identity_of(info));
    if (!folder) return std::nullopt;
    return place{*folder, slash == std::string::npos ? text : text.substr(slash + 1)};
}

// The tree's file that `path` names now.
std::optional<int> file_named(const char* path) {
    struct stat info;
    // lstat looks at the name itself, so a symbolic link to a file of the tree gives none.
    if (::lstat(path, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return model->file_of(identity_of(info));
}

void cut_now() {
    cut_made = true;
    // _Exit need not flush open streams, so the log is closed here to keep its last lines.
    if (log_file != nullptr) std::fclose(log_file);
    log_file = nullptr;
    try {
        // The output folder may exist already, but the trees inside it may not: write_tree fails
        // on one left from an earlier run, and the layer gives up.
        if (::mkdir(settings.out.c_str(), 0755) != 0 && errno != EEXIST) give_up("cannot make " + settings.out);
        model->write_tree(settings.out + "/synced", {cut_mode::synced, 0});
        model->write_tree(settings.out + "/written", {cut_mode::written, 0});
        for (int mix = 1; mix <= settings.mixes; ++mix) {
            // With seed 5 and 3 mixes, mixed1 to mixed3 use seeds 5, 6 and 7, so one mix can be
            // made again by itself.
            const cut_choice choice{cut_mode::mixed, settings.seed + static_cast<std::uint64_t>(mix) - 1};
            model->write_tree(settings.out + "/mixed" + std::to_string(mix), choice);
        }
    } catch (const std::exception& error) {
        give_up(error.what());
    }
    // No atexit handlers or destructors run, so the program gets no chance to tidy up, as in a
    // real power loss.
    std::_Exit(cut_exit_code);
}

// Counts the event and logs it; the power goes as the chosen one begins.
void event(const char* kind, const std::string& what) {
    // Callers count the event before the real call and before any change to the model. A cut at
    // event 5 therefore holds the effects of events 1 to 4 and nothing of the fifth. Counting
    // starts at 1, so a cut_at of 0 never matches.
    ++events;
    if (log_file != nullptr) std::fprintf(log_file, "%ld %s %s\n", events, kind, what.c_str());
    if (events == settings.cut_at) cut_now();
}

void cut_at_the_end() {
    // Handles a program that ended too early: with cut_at 50 and only 12 events, the trees show
    // its final state. A cut_at of 0 is never greater than the count, so nothing is written then.
    if (!cut_made && settings.cut_at > events) cut_now();
}

// The swap journal's final name, as the program spells it.
bool names_journal(const char* path) {
    // Only the part after the last slash is compared, without regard to case; a path with no slash
    // is compared whole.
    const char* name = std::strrchr(path, '/');
    return strcasecmp(name != nullptr ? name + 1 : path, "veltrask.jnl") == 0;
}

// The journal's commit and its removal each rely on every name change made
// before them being on disk: logs each folder whose changes are not synced.
void check_folders_synced(const std::string& what) {
    // Must be called after event(), so that the logged number is that of the call at hand, and
    // before the real call, so that the call's own name change is not listed as unsynced.
    if (unsynced_file == nullptr) return;
    for (const std::string& folder : model->folders_not_synced())
        std::fprintf(unsynced_file, "%ld %s: %s\n", events, what.c_str(), folder.empty() ? "." : folder.c_str());
    // cut_now does not close this file and leaves through _Exit, so each batch of lines is flushed
    // at once.
    std::fflush(unsynced_file);
}

// The pointer stays good until that descriptor's entry is erased; adding others to the map does
// not move it.
const opened* tree_descriptor(int fd) {
    const auto found = descriptors.find(fd);
    return found == descriptors.end() ? nullptr : &found->second;
}

int layer_open(const char* path, int flags, mode_t mode) {
    struct stat info;
    // Whether the file is new has to be found out before the open, as afterwards it exists either
    // way.
    const bool creates = (flags & O_CREAT) != 0 && ::lstat(path, &info) != 0;
    const std::optional<place> where = creates ? place_of(path) : std::nullopt;
    if (where) event("create", path);
    // A file being created has nothing to truncate, so one open counts as a create or a truncate,
    // never both.
    const std::optional<int> cut_file = (flags & O_TRUNC) != 0 && !creates ? file_named(path) : std::nullopt;
    if (cut_file) event("truncate", path);

    const int fd = inner.open(path, flags, mode);
    // A failed open leaves the model unchanged, though its event has been counted.
    if (fd < 0 || ::fstat(fd, &info) != 0) return fd;
    // The system may hand out a number again that was closed without going through layer_close;
    // its old entry must not stay.
    descriptors.erase(fd);
    if (S_ISDIR(info.st_mode)) {
        if (const std::optional<int> folder = model->folder_of(identity_of(info)))
            descriptors[fd] = {true, *folder, path};
        return fd;
    }
    std::optional<int> file;
    if (where) {
        // The identity is known only now, from the open file. The inode may be one that a deleted
        // file had, which new_file takes over.
        file = model->new_file(identity_of(info));
        model->names_changed({{where->folder, where->name, *file}});
    } else {
        file = model->file_of(identity_of(info));
    }
    if (!file) return fd;
    if (cut_file) model->cut(*file, 0);
    descriptors[fd] = {false, *file, path};
    return fd;
}

int layer_close(int fd) {
    // Once closed, the number may be given out again, so the entry goes with it.
    descriptors.erase(fd);
    return inner.close(fd);
}

ssize_t layer_write(int fd, const void* buffer, std::size_t size) {
    const opened* target = tree_descriptor(fd);
    if (target == nullptr || target->folder) return inner.write(fd, buffer, size);
    event("write", target->path);
    // The position has to be read before the write moves it.
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    const ssize_t written = inner.write(fd, buffer, size);
    // Records only what the system took: if 10 bytes were asked for and 4 written, the model gets
    // 4. A failed write adds nothing.
    if (written > 0) model->written(target->number, offset, buffer, static_cast<std::size_t>(written));
    return written;
}

int layer_ftruncate(int fd, off_t length) {
    const opened* target = tree_descriptor(fd);
    if (target == nullptr || target->folder) return inner.ftruncate(fd, length);
    event("truncate", target->path);
    const int result = inner.ftruncate(fd, length);
    if (result == 0) model->cut(target->number, length);
    return result;
}

int layer_fsync(int fd) {
    const opened* target = tree_descriptor(fd);
    if (target == nullptr) return inner.fsync(fd);
    event(target->folder ? "folder-sync" : "fsync", target->path);
    const int result = inner.fsync(fd);
    // A failed sync proves nothing about the disk, so the model's synced counts stay as they were.
    if (result != 0) return result;
    // A dropped kind of sync still runs, counts as an event and succeeds for the program, but the
    // model ignores it. The trees then show what would be lost if the program did not make that
    // sync.
    if (target->folder && settings.dropped != "folder") model->folder_synced(target->number);
    if (!target->folder && settings.dropped != "file") model->file_synced(target->number);
    return result;
}

int layer_fstat(int fd, struct stat* info) {
    // Only folders of the tree, and only with file_by_file set, get the ENOSYS failure; files and
    // other descriptors get the real answer. The layer's own fstat in layer_open goes to the
    // system and is not affected.
    const opened* target = settings.file_by_file ? tree_descriptor(fd) : nullptr;
    if (target == nullptr || !target->folder) return inner.fstat(fd, info);
    errno = ENOSYS;
    return -1;
}

int layer_syncfs(int fd) {
    const opened* target = tree_descriptor(fd);
    if (target == nullptr) return inner.syncfs(fd);
    event("syncfs", target->path);
    const int result = inner.syncfs(fd);
    // Marks every file and folder of the model, whichever of them the descriptor is open on.
    if (result == 0 && settings.dropped != "syncfs") model->all_synced();
    return result;
}

int layer_rename(const char* from, const char* to, unsigned flags) {
    // All three lookups come before the rename, since `from` no longer names the file afterwards.
    const std::optional<place> source = place_of(from);
    const std::optional<place> target = place_of(to);
    const std::optional<int> file = file_named(from);
    if (!source && !target) return inner.rename(from, to, flags);
    // Into or out of the tree, or a file that it never saw made: the trees
    // would no longer follow the program's.
    struct stat info;
    // lstat succeeding means the source exists and the rename could take effect. A missing source
    // is passed on below, so the program gets the system's own error. Renaming a folder of the
    // tree also ends here, as file_named finds only regular files.
    if ((!source || !target || !file) && ::lstat(from, &info) == 0)
        give_up(std::string("a rename the model cannot follow: ") + from + " -> " + to);
    if (!file) return inner.rename(from, to, flags);
    event("rename", std::string(from) + " -> " + to);
    if (names_journal(to)) check_folders_synced(std::string("rename ") + from + " -> " + to);
    const int result = inner.rename(from, to, flags);
    // Both names go in one call, so a rename within one folder becomes a single change. An entry
    // already at the target name is replaced, and its old file merely loses that name.
    if (result == 0)
        model->names_changed({{source->folder, source->name, std::nullopt}, {target->folder, target->name, *file}});
    return result;
}

int layer_link(const char* existing, const char* new_name) {
    const std::optional<place> target = place_of(new_name);
    const std::optional<int> file = file_named(existing);
    if (!target) return inner.link(existing, new_name);
    struct stat info;
    if (!file && ::lstat(existing, &info) == 0)
        give_up(std::string("a link the model cannot follow: ") + existing + " -> " + new_name);
    if (!file) return inner.link(existing, new_name);
    event("link", std::string(existing) + " -> " + new_name);
    const int result = inner.link(existing, new_name);
    // Both names now lead to the same file number, so later writes through either show under both.
    if (result == 0) model->names_changed({{target->folder, target->name, *file}});
    return result;
}

int layer_unlink(const char* path) {
    const std::optional<place> where = place_of(path);
    if (!where) return inner.unlink(path);
    event("unlink", path);
    if (names_journal(path)) check_folders_synced(std::string("unlink ") + path);
    const int result = inner.unlink(path);
    // Removing a name the model does not hold, such as a symbolic link's, takes nothing out of the
    // folder's entries.
    if (result == 0) model->names_changed({{where->folder, where->name, std::nullopt}});
    return result;
}

// An unset variable and an empty one come out the same.
const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

layer_settings settings_from_environment() {
    layer_settings read;
    read.root = variable("VELTRASK_POWER_CUT_ROOT");
    read.log = variable("VELTRASK_POWER_CUT_LOG");
    // strtol gives 0 for empty text, which means no cut.
    read.cut_at = std::strtol(variable("VELTRASK_POWER_CUT_AT"), nullptr, 10);
    read.out = variable("VELTRASK_POWER_CUT_OUT");
    // Mixes and seed are read only when set, so that empty text leaves the defaults of
    // layer_settings in place and does not turn them into 0.
    if (*variable("VELTRASK_POWER_CUT_MIXES") != '\0')
        read.mixes = static_cast<int>(std::strtol(variable("VELTRASK_POWER_CUT_MIXES"), nullptr, 10));
    if (*variable("VELTRASK_POWER_CUT_SEED") != '\0')
        read.seed = std::strtoull(variable("VELTRASK_POWER_CUT_SEED"), nullptr, 10);
    read.dropped = variable("VELTRASK_POWER_CUT_DROP");
    read.unsynced = variable("VELTRASK_POWER_CUT_UNSYNCED");
    read.file_by_file = std::strcmp(variable("VELTRASK_POWER_CUT_FILE_BY_FILE"), "1") == 0;
    return read;
}

// Has to run before the program opens anything in the tree, as earlier descriptors would not be
// tracked. Bad settings end the process before the tree is read.
void install_layer(const layer_settings& chosen) {
    settings = chosen;
    if (settings.cut_at > 0 && settings.out.empty()) give_up("VELTRASK_POWER_CUT_AT needs VELTRASK_POWER_CUT_OUT");
    if (!settings.dropped.empty() && settings.dropped != "syncfs" && settings.dropped != "folder" &&
        settings.dropped != "file")
        give_up("VELTRASK_POWER_CUT_DROP is syncfs, folder or file, not " + settings.dropped);
    try {
        model = std::make_unique<disk_model>(settings.root);
    } catch (const std::exception& error) {
        give_up(error.what());
    }
    if (!settings.log.empty()) {
        log_file = std::fopen(settings.log.c_str(), "w");
        if (log_file == nullptr) give_up("cannot write " + settings.log);
    }
    if (!settings.unsynced.empty()) {
        // Opened for appending, so several runs can gather in one file, while the log above starts
        // anew each run.
        unsynced_file = std::fopen(settings.unsynced.c_str(), "a");
        if (unsynced_file == nullptr) give_up("cannot write " + settings.unsynced);
    }
    // Handlers run in reverse order, so those the program registers later run first and their
    // events still count before the cut.
    std::atexit(cut_at_the_end);
    syscall_table& table = syscalls();
    // The copy must come before the entries are replaced, and only once: a second install would
    // save the layer's own functions in `inner`, and they would call themselves without end.
    inner = table;
    table.open = layer_open;
    table.close = layer_close;
    table.write = layer_write;
    table.ftruncate = layer_ftruncate;
    table.fsync = layer_fsync;
    table.syncfs = layer_syncfs;
    table.fstat = layer_fstat;
    table.rename = layer_rename;
    table.link = layer_link;
    table.unlink = layer_unlink;
}

}  // namespace power_cut
