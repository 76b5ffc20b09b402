/*
 * Turns a failure noted by the file services into one sentence for the row below an error. An
 * unmapped drive is handled first, then the table of fixed sentences is searched by cause, and a
 * cause without an entry falls back to the system's error number. The endings in the run's other
 * code pass the resulting text on, and treat an empty one as nothing to add.
 */
#include "repair/io/failure_words.h"

namespace repair {
namespace {

using platform::failure_cause;

struct cause_words {
    failure_cause cause;
    const char* words;
};

// Causes without an entry here are still reported, by number, as long as the failure carries a
// code. The drive_unmapped cause is left out because its sentence needs the drive letter.
constexpr cause_words plain_words[] = {
    {failure_cause::in_use, "It is in use by another program."},
    {failure_cause::not_found, "There is no such file or directory."},
    {failure_cause::access_denied, "Access is denied."},
    {failure_cause::read_only_disk, "The disk is read-only."},
    {failure_cause::disk_full, "The disk is full."},
    {failure_cause::too_large, "The file has grown past the size limit."},
    {failure_cause::device_error, "The disk or the network failed to read or write it."},
    {failure_cause::is_directory, "It is a directory, not a file."},
    {failure_cause::not_directory, "A part of its path is a file, not a directory."},
    {failure_cause::name_too_long, "The name is too long for the file system."},
    {failure_cause::too_many_open, "Too many files are open."},
    {failure_cause::out_of_memory, "There is not enough memory."},
    {failure_cause::exists, "A file of that name is there already."},
    {failure_cause::not_supported, "The file system cannot do what the run asks of it."},
    {failure_cause::locks_local_nobrl, "The share is mounted with nobrl: its locks stay on this machine."},
    {failure_cause::locks_local_posix, "The share is mounted with local_lock=posix: its locks stay on this machine."},
    {failure_cause::locks_local_all, "The share is mounted with local_lock=all: its locks stay on this machine."},
};

}  // namespace

void failure_words(const platform::failure& failure, path_buffer& words) {
    // Emptied first, so that a failure with no entry and code 0 leaves an empty string and not
    // what the buffer held before.
    words.text[0] = '\0';
    if (failure.cause == failure_cause::drive_unmapped) {
        // The letter is used twice: for drive D the row names both "Drive D:" and
        // VELTRASK_DRIVE_D.
        format_message(words, "Drive %c: is not mapped: set VELTRASK_DRIVE_%c to the folder that holds it.",
                       failure.drive, failure.drive);
        return;
    }
    for (const cause_words& entry : plain_words) {
        if (entry.cause == failure.cause) {
            format_message(words, "%s", entry.words);
            return;
        }
    }
    if (failure.code != 0) format_message(words, "The system gave error %ld.", failure.code);
}

}  // namespace repair
