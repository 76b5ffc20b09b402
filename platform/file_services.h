// File services that the repair logic needs from the platform: existence
// tests, a search along an environment variable, opens with sharing modes,
// buffered byte-exact streams, a directory search, rename, delete and
// program end.
//
// One contract for the whole interface:
// - Paths are zero-terminated DOS-form strings (optional drive letter and
//   colon, backslash separators) or host-native paths; each operation
//   translates them to the host. Names compare without regard to ASCII case.
// - No operation prints anything; callers report failures.
// - Offsets and positions are signed 32-bit, item sizes and counts unsigned.
// - An operation that fails notes why, at the failing call, for
//   last_failure(); a stream keeps the cause of its first failure with its
//   error flag.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Why an operation failed, in terms that mean the same on every host. Each
// platform translates its own errors (errno, GetLastError) into these in
// one table.
enum class failure_cause : std::uint8_t {
    unknown,          // none noted, or an error of no kind below (failure::code tells which)
    in_use,           // another program has the file open or locked
    not_found,        // no such file or directory
    access_denied,    // the permissions, or a read-only file
    read_only_disk,   // the disk or file system takes no writes
    disk_full,        // no room left on the disk, or the quota used up
    too_large,        // past a size limit (the process's, the file system's, 2 GiB positions)
    drive_unmapped,   // a drive letter that names no folder (failure::drive)
    device_error,     // the disk or the network failed to read or write
    is_directory,     // a directory where a file was wanted
    not_directory,    // a part of the path is a file
    name_too_long,
    too_many_open,    // too many files open in the process or the system
    out_of_memory,
    exists,           // the name is taken
    not_supported,    // the file system cannot do it (a lock, a sync)
    // lock_byte's lock would hold on this machine only: the file's share is
    // mounted with an option that keeps byte-range locks from the server,
    // so a program on another machine would never see it.
    locks_local_nobrl,  // a CIFS/SMB share mounted with nobrl
    locks_local_posix,  // an NFS mount with local_lock=posix
    locks_local_all,    // an NFS mount with local_lock=all
};

struct failure {
    failure_cause cause = failure_cause::unknown;
    char drive = 0;  // for drive_unmapped: the letter, in upper case
    long code = 0;   // the platform's own error number (errno, GetLastError); 0 for none
};

// The cause of the last failed operation of these services: open_shared,
// the stream operations, file_stamp_of, sync_file, disk_name_of, the
// file-system watch, sync_directory_of, lock_byte, rename_file,
// delete_file, view_copy, open_scratch_file and write_standard. Read it
// right after the failure: a later
// failure replaces it, a success leaves it as it was.
failure last_failure();

// file_access modes.
inline constexpr int access_exists = 0;
inline constexpr int access_write = 2;
inline constexpr int access_read = 4;

// Sharing flags of open_shared, with DOS's values.
inline constexpr int deny_none = 64;        // others may read and write meanwhile
inline constexpr int deny_read_write = 16;  // no other program may open the file

// Seek origins.
inline constexpr int seek_start = 0;
inline constexpr int seek_current = 1;
inline constexpr int seek_end = 2;

// 0 if the path names an existing file or directory and the mode is met,
// else -1. Mode 0: exists; 4: readable (every existing entry); bit 2: also
// fails on a read-only file. On POSIX a file is read-only when its owner's
// write permission bit is clear, judged by the mode bits, so a run as root
// sees the same as a run as the owner.
int file_access(const char* path, int mode);

// Looks for `name` in the current directory, then in each directory listed in
// the environment variable `variable` (its name compared ignoring case,
// elements separated by ';', and on POSIX also by ':' where that is not a drive
// colon).
// Writes the path found into `result` (a buffer of `result_size` bytes), or
// an empty string. A candidate that would not fit the buffer is skipped.
void search_path_var(const char* name, const char* variable, char* result, std::size_t result_size);

// An open file: the platform handle, a 4096-byte buffer, the sharing lock and
// a sticky error flag.
struct stream;

// Opens `path` ("rb", "r+b" or "wb"; leading blanks skipped) with a sharing
// flag. "rb" and "r+b" never create; "wb" creates or cuts to length 0. Returns
// nullptr when the file cannot be opened or the lock cannot be had.
stream* open_shared(const char* path, const char* mode, int sharing);

// 0 or -1. Buffered output is written first; positions past the end are allowed.
int stream_seek(stream* s, std::int32_t offset, int origin);
// The byte position, or -1.
std::int32_t stream_tell(stream* s);
// Whole items read; bytes of a trailing partial item are stored but not
// counted. End of file is not an error; a failed read sets the error flag.
std::size_t stream_read(void* buffer, std::size_t item_size, std::size_t count, stream* s);
// Whole items written (buffered). A failure sets the error flag; the count
// then covers only the items known to have reached the file.
std::size_t stream_write(const void* buffer, std::size_t item_size, std::size_t count, stream* s);
// Writes out the buffer and forces the file's data to stable storage.
// 0, or -1 (and the error flag set).
int stream_sync(stream* s);
// Writes out the buffer and asks the system to start writing the file's data
// to disk, without waiting for it: a later sync then has little left to do.
// 0, or -1 (and the error flag set). Where the host has no such request it
// only writes out the buffer.
int stream_start_writeback(stream* s);
// True once any read, write, seek, flush or sync of the stream has failed.
bool stream_failed(const stream* s);
// The cause of the stream's first failure; unknown with code 0 while it has
// none. A close that fails because of it notes it for last_failure().
failure stream_failure(const stream* s);
// Writes out the buffer, releases the lock and closes the file. 0, or -1 when
// the final write-out failed or the stream had failed before.
int stream_close(stream* s);

// A read-only view of a stream's whole file, mapped into memory, so that
// many small pieces are copied out without a system call each. It belongs
// to the stream and ends when the stream is closed.
struct file_view;
// The view of the file as long as it is when this is called; nullptr when
// the file cannot be mapped (an empty file, a host or file system without
// mappings), and the caller reads through the stream instead.
const file_view* stream_view(stream* s);
// Copies `size` bytes from `offset` of the file. 0, or -1 when they lie
// outside the view or cannot be read: the disk failed, or another program
// cut the file short after it was mapped. Such a failure is reported, never
// a crash.
int view_copy(const file_view* view, std::int64_t offset, void* buffer, std::size_t size);
// Asks the processor to start loading `size` bytes from `offset` of the
// file into its caches, so that a view_copy of them soon after waits less.
// Only a hint: nothing is read, so a part outside the view or a page that
// cannot be read is passed over, never a failure.
void view_prefetch(const file_view* view, std::int64_t offset, std::size_t size);

// Size and last modification of a file, to tell whether it changed.
struct file_stamp {
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::uint64_t device = 0;  // with inode: which file it is, whatever its path's spelling
    std::uint64_t inode = 0;
    friend bool operator==(const file_stamp&, const file_stamp&) = default;
};
// 0 and the stamp filled, or -1.
int file_stamp_of(const char* path, file_stamp* stamp);

// The same for an open stream's file. 0 and the stamp filled, or -1.
int stream_stamp(stream* s, file_stamp* stamp);

// The stamp, by its path, of a file that a stream of this run wrote and has
// just closed; `written` is the stamp the stream gave before the close. The
// size and the time are the path's after the close, which may still set the
// last-write time (FAT sets it then). Where the host tells which file a path
// names only through an open of it (Windows), the identity is `written`'s:
// a file put in the path's place meanwhile is found by the checks before
// the swap. 0 and the stamp filled, or -1.
int file_stamp_after_close(const char* path, const file_stamp& written, file_stamp* stamp);

// What a new file needs of the live file whose place it is to take, so that
// every program that used the live file can go on using it:
// - POSIX: its owner, its group, its permission bits and its POSIX access
//   ACL (or none, where the live file has none);
// - Windows: its archive, hidden and system attributes. Its security it
//   inherits from the folder, as the live file did, being made beside it.
// Results of stream_take_owner_and_mode.
inline constexpr int owner_taken = 0;
inline constexpr int owner_refused = 1;  // this process may not give a file that owner
inline constexpr int group_refused = 2;  // it may not give a file that group
// Gives the file of `made` (a stream that writes) those of the file of
// `live`. owner_refused or group_refused when the host forbids it to this
// process (on POSIX: a user who is neither root nor the owner, or an owner
// outside the group); `holder` (a buffer of `holder_size` bytes) then names
// that owner or group, by its number where it has no name. -1 when a call
// failed (the stream's error flag set).
int stream_take_owner_and_mode(stream* made, stream* live, char* holder, std::size_t holder_size);

// Forces a file's data to stable storage, by path (the file need not be
// open). 0, or -1.
int sync_file(const char* path);
// sync_file for each of `count` paths. Where the host gains from it
// (Windows, which flushes file by file), several flushes wait for the disk
// at once and share its commits. `count` when every file was synced; else
// the index of the first path, in the order given, whose sync failed, with
// its failure noted (the files after it may not have been synced).
std::size_t sync_files(const char* const* paths, std::size_t count);

// The path on this machine that `path` names, after the drive map and made
// absolute, as text a sysop can read and open: the host's bytes on POSIX,
// UTF-8 on Windows. Into `text`, a buffer of `size` bytes; 0, or -1 (the
// drive unmapped, or no room).
int host_path_text(const char* path, char* text, std::size_t size);

// The bytes free to this program on the disk that holds `path` (a file or a
// folder that exists): 0 and `bytes` set, or -1.
int free_space_of(const char* path, std::int64_t* bytes);

// How the file that a path names is linked.
inline constexpr int link_single = 0;    // a file with one name, not a symbolic link
inline constexpr int link_symbolic = 1;  // the name itself is a symbolic link
inline constexpr int link_hard = 2;      // the file has more than one name
// link_single, link_symbolic or link_hard; -1 when the path names nothing or
// cannot be examined. Directories on the way may be symbolic links. A
// directory counts as link_single: its link count is no count of its names.
int link_kind_of(const char* path);
// link_kind_of's answer and, in `stamp`, file_stamp_of's, from one look at
// the path where the host allows it; -1 when either cannot be told (a
// symbolic link that names nothing has no stamp).
int file_stamp_and_link_kind_of(const char* path, file_stamp* stamp);
// How many names (hard links) the file that a path names has, the name
// itself judged as link_kind_of judges it (a symbolic link is one name of
// its own); -1 when the path names nothing or cannot be examined.
int link_count_of(const char* path);

// The name of the path's file as it is spelled on disk (EXTENDED.DAT where
// the path says extended.dat), into `name`, a buffer of `name_size` bytes,
// its letters in code page 437 as the program's paths are, whatever the
// host stores them in. A file that does not exist keeps the spelling given.
// 0, or -1 when the path names nothing or the name does not fit.
int disk_name_of(const char* path, char* name, std::size_t name_size);

// One sync for every file that a run writes on one file system. Syncing each
// new file by itself makes the file system commit its journal once a file;
// where the host can sync a whole file system (Linux's syncfs), one commit
// serves them all. A watch begun before the first write also learns of any
// write-out of those files that failed meanwhile.
struct file_system_watch {
    int handle = -1;           // -1: no watch
    std::uint64_t device = 0;  // the file system's device, as file_stamp::device gives it
};
// Begins watching the file system that holds the directory `directory_path`.
// 0, or -1 where the host cannot sync a file system as a whole (the caller
// then syncs file by file).
int watch_file_system(const char* directory_path, file_system_watch* watch);
// Brings every file and directory written on the watched file system to
// stable storage. 0, or -1 when that failed or when a write-out of a file on
// it failed since the watch began.
int sync_watched_file_system(file_system_watch* watch);
// Ends the watch. Safe on a watch never begun.
void end_file_system_watch(file_system_watch* watch);

// Forces the directory that holds `path` (a file's path) to stable storage,
// so that renames in it survive a power cut. 0, or -1.
int sync_directory_of(const char* path);

// A byte-range lock on one byte of a file, on a descriptor of its own that
// stays open while the lock is held. It is the same lock for every build:
// Win32's LockFileEx and POSIX's open file description locks see each other
// (wine turns the one into the other), and NFS and SMB clients pass them to
// the file server. It goes with the process however the process ends, and
// closing another descriptor of the file never drops it. No file is made.
struct byte_lock {
    std::intptr_t handle = -1;  // -1: not held
    std::int64_t offset = 0;    // the byte locked
};
// The first byte that no stream's share-mode lock covers (those that lock
// byte ranges cover the bytes before it): a byte lock at or past it never
// meets a stream of the same file.
inline constexpr std::int64_t sharing_locks_end = std::int64_t{1} << 30;
// Results of lock_byte.
inline constexpr int lock_taken = 0;
inline constexpr int lock_held_elsewhere = 1;  // another holder's lock conflicts
// the file system takes no such lock, the call failed, or the lock would
// hold on this machine only (a locks_local_* cause)
inline constexpr int lock_unavailable = -1;
inline constexpr int lock_open_failed = -2;    // the file cannot be opened (missing, or not writable)
// Locks the byte at `offset` of the existing file `path`: exclusively (the
// file opened for reading and writing, so the lock is a write lock to every
// program) or shared (opened for reading). An exclusive lock conflicts with
// any other, a shared one with an exclusive one, also between two locks of
// one process. Never waits. On POSIX a file on a share mounted to keep its
// locks on this machine (CIFS nobrl, NFS local_lock=posix or all) is
// refused before any lock is taken, unless VELTRASK_LOCAL_LOCKS_OK is "1":
// the sysop's word that no other machine uses the share.
int lock_byte(const char* path, std::int64_t offset, bool exclusive, byte_lock* lock);
// Releases the lock and closes its descriptor. Safe on a lock never taken.
void unlock_byte(byte_lock* lock);

// Directory search. The matching regular files are read when the search
// starts and handed out one by one, so renames during the search neither skip
// nor repeat a file. Names beginning with '.' count as hidden.
inline constexpr int search_name_size = 256;
struct search_record {
    void* handle = nullptr;  // the search's state; nullptr for none
    std::uint8_t attribute = 0;
    std::uint16_t time = 0;  // DOS-packed last-write time and date
    std::uint16_t date = 0;
    std::int32_t size = 0;
    char name[search_name_size] = {};  // without its directory
};
// Attribute bits (DOS values).
inline constexpr int attribute_read_only = 0x01;
inline constexpr int attribute_hidden = 0x02;
inline constexpr int attribute_system = 0x04;
inline constexpr int attribute_directory = 0x10;
inline constexpr int attribute_archive = 0x20;

// 0 if a match filled the record, else nonzero (DOS's 3, path not found, or
// 18, no more files). `pattern` is a directory followed by a name pattern
// with '*' and '?', such as "D:\BBS\*.NEW".
// Attribute mask 0 finds normal files (read-only and archived included);
// attribute_hidden adds hidden files, attribute_directory directories.
int find_first_file(const char* pattern, int attributes, search_record* record);
// 0 if the record holds the next match, else nonzero; a search that has
// handed out its last match releases what it holds by itself.
int find_next_file(search_record* record);
// Releases what the search holds. Safe on a record without a search.
void find_close(search_record* record);

// 0, or nonzero. Fails when `new_path` exists (ignoring case); never replaces.
// The file keeps the spelling that `new_path` resolves to on disk.
int rename_file(const char* old_path, const char* new_path);

// 0, or -1 (missing, read-only, in use). In use: some open of the file holds
// a sharing lock, a stream of this process included.
int delete_file(const char* path);

// A scratch file for data the program writes and reads back before it ends
// (the check's list of findings), outside every board: in the host's folder
// for temporary files (TMPDIR, else /tmp, on POSIX; GetTempPath on Windows),
// with no name another program could open where the host allows (POSIX),
// else deleted as it is closed (Windows), so nothing of it outlives the
// process however the process ends. Open to read and write, with no lock.
// Program end does not close it with the other streams: an at_program_end
// action may still read it. nullptr when it cannot be made.
stream* open_scratch_file();

// The standard streams, for the text that is no part of the screen.
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;
// Writes the bytes to standard output or standard error, unbuffered. 0, or
// -1 when not all of them were written; a closed pipe makes it fail, never
// ends the program with a signal.
int write_standard(int which, const void* bytes, std::size_t size);

// Writes out and closes every stream still open, then ends the process with
// the exit code (0 to 255).
[[noreturn]] void end_program(int exit_code);

// The exit code that end_program was given, for the actions it runs (the
// record of the final screen names it); -1 before it is called.
int program_exit_code();

// Work to do at program end after the streams are closed (the screen's final
// frame). Called in the order registered; up to 8 actions, more are ignored.
void at_program_end(void (*action)());

// From now until program end, requests to interrupt the program (Ctrl+C,
// termination, a closed terminal) wait and are never acted on: a run that
// has begun to swap files must not stop between two renames. 0, or -1.
int hold_interrupts();

// From now until hold_interrupts() or program end, a request to interrupt
// the program (Ctrl+C, termination, a closed terminal) no longer ends the
// process: it is noted, and the run asks interrupt_requested() at its safe
// points and ends through its own message. A request that the program's
// caller chose to ignore stays ignored. 0, or -1.
int note_interrupts();
// True once an interrupt was requested since note_interrupts().
bool interrupt_requested();

namespace testing {
// Unit tests replace the process exit: after the streams are closed the
// handler is called instead of the at_program_end actions and the exit. It
// must not return (a test's handler throws).
using end_handler = void (*)(int exit_code);
void set_end_handler(end_handler handler);
}  // namespace testing

}  // namespace platform
