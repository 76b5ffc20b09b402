// The essential floor's file operations over Win32 calls, made as the
// Windows program makes them: a new file is flushed by a handle of its own,
// a rename is written through.
#include <windows.h>

#include <string>

#include "bench/essential_files.h"

namespace essential {
namespace {

// Does the file operations with Win32 calls on a HANDLE kept as an integer in host_file. Reads and
// writes go on from the handle's own position, while sync_path and sync_folder work by path
// through flush_entry, which opens a handle for the flush and closes it again. The cause of a
// failure stays in the thread's last error, where error_text() and sync_folder look for it.
HANDLE handle_of(host_file file) { return reinterpret_cast<HANDLE>(file.value); }

bool opened(HANDLE handle, host_file& file) {
    file.value = reinterpret_cast<std::intptr_t>(handle);
    return handle != INVALID_HANDLE_VALUE;
}

// Windows' reads and writes take at most a DWORD of bytes at a time.
DWORD piece_of(std::size_t size) { return size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size); }

// Flushes the file or folder at `path`, opened for writing as
// FlushFileBuffers requires.
bool flush_entry(const std::string& path, DWORD flags) {
    // The sharing flags let other handles stay open beside this one, but those must in turn share
    // writing. One from open_for_reading or create_for_writing does not, so it has to be closed
    // first.
    const HANDLE entry = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, flags, nullptr);
    if (entry == INVALID_HANDLE_VALUE) return false;
    const bool flushed = FlushFileBuffers(entry) != FALSE;
    // Kept across CloseHandle, which may set an error of its own, because sync_folder decides by
    // this value.
    const DWORD error = GetLastError();
    CloseHandle(entry);
    SetLastError(error);
    return flushed;
}

}  // namespace

bool open_for_reading(const std::string& path, host_file& file) {
    return opened(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr),
                  file);
}

bool create_for_writing(const std::string& path, host_file& file) {
    // Share mode 0: until this handle is closed, the file can be neither opened again nor renamed.
    return opened(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
                  file);
}

bool length_of(host_file file, std::uint64_t& length) {
    LARGE_INTEGER size;
    if (GetFileSizeEx(handle_of(file), &size) == FALSE) return false;
    length = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

long long read_fully(host_file file, std::uint8_t* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        DWORD got = 0;
        // A size of 2.5 GiB takes at least three calls, asking for 1, 1 and 0.5 GiB. At the end of
        // the file ReadFile succeeds with 0 bytes, which ends the loop.
        if (ReadFile(handle_of(file), into + done, piece_of(size - done), &got, nullptr) == FALSE) return -1;
        if (got == 0) break;
        done += got;
    }
    return static_cast<long long>(done);
}

bool write_fully(host_file file, const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        DWORD wrote = 0;
        // A successful write of 0 bytes counts as failure too, or the loop would never end.
        if (WriteFile(handle_of(file), bytes + done, piece_of(size - done), &wrote, nullptr) == FALSE || wrote == 0)
            return false;
        done += wrote;
    }
    return true;
}

// Answers true because callers take false for a failed call.
bool start_writeback(host_file) { return true; }

bool sync(host_file file) { return FlushFileBuffers(handle_of(file)) != FALSE; }

bool close(host_file file) { return CloseHandle(handle_of(file)) != FALSE; }

const std::uint8_t* map_whole(host_file file, std::size_t length) {
    // A maximum size of 0, 0 stands for the file's present size, which Windows refuses for an
    // empty file.
    const HANDLE mapping = CreateFileMappingA(handle_of(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) return nullptr;
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, length);
    CloseHandle(mapping);  // the view keeps the section
    return static_cast<const std::uint8_t*>(view);
}

bool unmap(const std::uint8_t* bytes, std::size_t) { return UnmapViewOfFile(bytes) != FALSE; }

bool sync_path(const std::string& path) { return flush_entry(path, FILE_ATTRIBUTE_NORMAL); }

bool rename_file(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING a taken name makes the call fail, so a .DIR must have
    // become .OLD before its .NEW can take the name.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool sync_folder(const std::string& folder) {
    std::string path = folder;
    // One trailing separator is dropped, so "data/" is opened as "data"; a lone "/" stays.
    if (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    // CreateFileA opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    if (flush_entry(path, FILE_FLAG_BACKUP_SEMANTICS)) return true;
    const DWORD error = GetLastError();
    // These three errors are taken as the host's refusal to flush a folder and count as success;
    // others, such as a missing folder, are failures.
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_ACCESS_DENIED;
}

std::string error_text() { return "Windows error " + std::to_string(GetLastError()); }

}  // namespace essential
