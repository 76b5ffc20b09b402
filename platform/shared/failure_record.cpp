// The one noted failure of the file services, and its reading.
#include "platform/shared/failure_record.h"

#include <string>

#include "platform/shared/dos_path.h"

namespace platform {

namespace {

// A single slot: each new failure overwrites it, and nothing here clears it on success.
failure last;

}  // namespace

failure last_failure() { return last; }

namespace shared {

void note_failure(const failure& cause) { last = cause; }

void note_system_failure() { note_failure(system_failure()); }

void note_path_failure(const char* path) {
    // Read before map_drive looks up the environment, which could disturb the system's error.
    failure cause = system_failure();
    if (cause.cause == failure_cause::not_found && path != nullptr) {
        while (*path == ' ' || *path == '\t') ++path;
        std::string unused;
        const char letter = static_cast<char>(path[0] & ~0x20);  // upper case, when it is a letter
        // map_drive is called for its verdict alone. The letter is tested only after the verdict
        // is unmapped, so a path without a drive prefix never reaches system_has_drive.
        if (map_drive(path, '\\', unused) == drive_mapping::unmapped && !system_has_drive(letter)) {
            cause.cause = failure_cause::drive_unmapped;
            cause.drive = letter;
        }
    }
    note_failure(cause);
}

int path_failure(const char* path) {
    note_path_failure(path);
    return -1;
}

int noted_lock_result(int result, const char* path) {
    if (result == lock_held_elsewhere) note_failure({failure_cause::in_use});
    else if (result != lock_taken) note_path_failure(path);
    return result;
}

int paths_failure(const char* first, const char* second) {
    note_path_failure(first);
    // The second path is examined only while the first leaves a plain not_found; a drive_unmapped
    // noted for the first path stands.
    if (last.cause == failure_cause::not_found) note_path_failure(second);
    return -1;
}

}  // namespace shared

}  // namespace platform
