// The plain words for why a run ended: each cause the file services note,
// a drive that names no folder with its letter, an error of no known kind
// by its number, and nothing at all where no failure was noted.
#include <gtest/gtest.h>

#include <string>

#include "repair/io/failure_words.h"

namespace repair {
namespace {

using platform::failure_cause;

std::string words_for(const platform::failure& failure) {
    path_buffer words;
    failure_words(failure, words);
    return words.text;
}

TEST(failure_words, each_cause_has_its_own_words) {
    struct words_case {
        failure_cause cause;
        const char* words;
    };
    const words_case cases[] = {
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
        {failure_cause::locks_local_posix,
         "The share is mounted with local_lock=posix: its locks stay on this machine."},
        {failure_cause::locks_local_all, "The share is mounted with local_lock=all: its locks stay on this machine."},
    };
    for (const words_case& c : cases) {
        SCOPED_TRACE(c.words);
        // The system's number does not show where the cause has words.
        EXPECT_EQ(words_for({c.cause, 0, 0}), c.words);
        EXPECT_EQ(words_for({c.cause, 0, 30}), c.words);
    }
}

TEST(failure_words, a_drive_an_unknown_error_and_no_failure) {
    EXPECT_EQ(words_for({failure_cause::drive_unmapped, 'Q', 2}),
              "Drive Q: is not mapped: set VELTRASK_DRIVE_Q to the folder that holds it.");
    EXPECT_EQ(words_for({failure_cause::unknown, 0, 18}), "The system gave error 18.");
    EXPECT_EQ(words_for({failure_cause::unknown, 0, 1295}), "The system gave error 1295.");
    EXPECT_EQ(words_for({failure_cause::unknown, 0, 0}), "") << "nothing noted, nothing to say";
}

}  // namespace
}  // namespace repair
