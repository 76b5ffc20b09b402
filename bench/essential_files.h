// The few file operations of the essential floor, each the host's own
// cheapest call for it: one back end for POSIX (essential_files_posix.cpp)
// and one for Windows (essential_files_win32.cpp), so that the floor is the
// same program on both. Every operation answers false (or nullptr, or -1)
// when its call failed, and error_text() then says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace essential {

// A file descriptor or a Windows handle.
struct host_file {
    std::intptr_t value = -1;
};

bool open_for_reading(const std::string& path, host_file& file);
// Created, or emptied when it is there, for writing alone.
bool create_for_writing(const std::string& path, host_file& file);
bool length_of(host_file file, std::uint64_t& length);
// The bytes read, fewer than `size` only at the end of the file; -1 on failure.
long long read_fully(host_file file, std::uint8_t* into, std::size_t size);
bool write_fully(host_file file, const std::uint8_t* bytes, std::size_t size);
// Hands what was written to the disk without waiting for it, where the host
// can (Linux's sync_file_range); elsewhere it does nothing.
bool start_writeback(host_file file);
bool sync(host_file file);
bool close(host_file file);
// The whole file of `length` bytes (more than 0), mapped read-only.
const std::uint8_t* map_whole(host_file file, std::size_t length);
// Ends a mapping of map_whole's. Windows renames no file that is open or
// mapped.
bool unmap(const std::uint8_t* bytes, std::size_t length);

// A file's data to stable storage by its path, as a repair syncs each new
// file.
bool sync_path(const std::string& path);
// A rename, made as the repair makes its renames (on Windows written
// through, and refused where the new name is taken).
bool rename_file(const std::string& from, const std::string& to);
// The folder's entries to stable storage, where the host lets a program
// flush a folder; a host that refuses has nothing more to force.
bool sync_folder(const std::string& folder);

// Why the last failed operation failed.
std::string error_text();

}  // namespace essential
