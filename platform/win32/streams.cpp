// Streams on Win32: open_shared with the share mode of its sharing flag, the
// handle operations under the shared buffering, sync, the mapped view and
// close.
//
// The sharing flags are the operating system's own share modes, which every
// program on the machine is held to: deny none opens with
// FILE_SHARE_READ | FILE_SHARE_WRITE, deny read and write with no sharing
// at all. An open that conflicts with an open of another program fails with
// a sharing violation; one that the file's permissions or its read-only
// attribute forbid fails with access denied.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_services.h"
#include "platform/shared/buffered_stream.h"
#include "platform/shared/failure_record.h"
#include "platform/shared/open_streams.h"
#include "platform/win32/directory_spellings.h"
#include "platform/win32/file_stamp.h"
#include "platform/win32/file_view.h"
#include "platform/win32/host_path.h"
#include "platform/win32/streams.h"
#include "platform/win32/syscalls.h"

namespace platform {

struct stream {
    shared::stream_buffer file;  // its handle is the Win32 file handle
    file_view view;              // the mapped file, once stream_view has made it
    bool view_tried = false;
    bool exclusive = false;  // opened with no sharing, and with the right to delete
    std::wstring host;       // the path it was opened by, which tells its volume
    // The file at the open, kept while file.opened_length >= 0 (see
    // streams.h); and which file the handle holds, once asked, which no
    // change of the file alters.
    FILE_NETWORK_OPEN_INFORMATION opened{};
    bool identity_known = false;
    std::uint64_t device = 0, inode = 0;
};

namespace shared {

stream_buffer* buffer_of(stream* s) { return s == nullptr ? nullptr : &s->file; }
const stream_buffer* buffer_of(const stream* s) { return s == nullptr ? nullptr : &s->file; }

namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

std::int64_t read_handle(std::intptr_t handle, void* buffer, std::size_t size) {
    DWORD got = 0;
    if (!win32::syscalls().read_file(as_handle(handle), buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
    return got;
}

std::int64_t write_handle(std::intptr_t handle, const void* buffer, std::size_t size) {
    DWORD written = 0;
    if (!win32::syscalls().write_file(as_handle(handle), buffer, static_cast<DWORD>(size), &written, nullptr))
        return -1;
    if (written == 0) {
        SetLastError(ERROR_WRITE_FAULT);
        return -1;
    }
    return written;
}

bool seek_handle(std::intptr_t handle, std::int64_t position) {
    LARGE_INTEGER distance;
    distance.QuadPart = position;
    return win32::syscalls().set_file_pointer(as_handle(handle), distance, nullptr, FILE_BEGIN) != FALSE;
}

bool size_of_handle(std::intptr_t handle, std::int64_t& size) {
    LARGE_INTEGER length;
    if (!win32::syscalls().get_file_size(as_handle(handle), &length)) return false;
    size = length.QuadPart;
    return true;
}

}  // namespace shared

namespace {

using win32::syscalls;

HANDLE handle_of(const stream& s) { return reinterpret_cast<HANDLE>(s.file.handle); }

// Closes a handle that did not become a stream, keeping the error that made
// the open fail.
stream* abandon_open(HANDLE file) {
    const DWORD error = GetLastError();
    syscalls().close_handle(file);
    SetLastError(error);
    return nullptr;
}

bool share_mode_for(int sharing, DWORD& share) {
    if (sharing == deny_none) share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    else if (sharing == deny_read_write) share = 0;
    else return false;
    return true;
}

// A stream that shares nothing may also rename its file (see streams.h):
// the right to delete costs nothing where no other open is allowed anyway.
DWORD access_for(const shared::open_mode& mode, DWORD share) {
    return (mode.readable ? GENERIC_READ : 0) | (mode.writable ? GENERIC_WRITE : 0) | (share == 0 ? DELETE : 0);
}

// The stream of this process that holds the file at `host` with no sharing;
// nullptr when there is none.
stream* exclusive_stream_of(const std::wstring& host) {
    const HANDLE entry = syscalls().create_file(host.c_str(), FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, 0, nullptr);
    if (entry == INVALID_HANDLE_VALUE) return nullptr;
    std::uint64_t device = 0, inode = 0;
    const bool known = win32::identity_of(entry, host, device, inode);
    syscalls().close_handle(entry);
    if (!known) return nullptr;
    for (stream* s : shared::open_streams()) {
        std::uint64_t held_device = 0, held_inode = 0;
        if (s->exclusive && win32::identity_of(handle_of(*s), s->host, held_device, held_inode) &&
            held_device == device && held_inode == inode)
            return s;
    }
    return nullptr;
}

}  // namespace

namespace {

stream* open_stream(const char* path, const char* mode, int sharing) {
    shared::open_mode parsed;
    DWORD share = 0;
    if (path == nullptr || mode == nullptr || !shared::parse_open_mode(mode, parsed) ||
        !share_mode_for(sharing, share)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    while (*path == ' ' || *path == '\t') ++path;
    std::wstring host;
    if (!win32::host_path_of(path, host)) return nullptr;

    // "wb" opens an existing file as it is and cuts it only once the open
    // has succeeded: the share mode is checked first, so a file that another
    // program holds is never emptied. A read-only file is refused for
    // writing (access denied), as DOS refuses it; so is a directory.
    const DWORD disposition = parsed.create_and_cut ? OPEN_ALWAYS : OPEN_EXISTING;
    const HANDLE file = syscalls().create_file(host.c_str(), access_for(parsed, share), share, nullptr, disposition,
                                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    if (parsed.create_and_cut && GetLastError() != ERROR_ALREADY_EXISTS) win32::note_entry_added(host);
    // The system's own refusal of a read-only file does not hold everywhere
    // (wine run as root lets the open through), so the attribute is tested
    // here too, before anything is cut; the same ask gives the length the
    // cut needs.
    FILE_NETWORK_OPEN_INFORMATION opened{};
    const bool asked = parsed.writable || parsed.create_and_cut;
    if (asked && !win32::open_information_of(file, opened)) return abandon_open(file);
    if (parsed.writable && (opened.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return abandon_open(file);
    }
    // A file that is empty already (one just created) needs no cut.
    const bool cut = parsed.create_and_cut && opened.EndOfFile.QuadPart != 0;
    if (cut && !syscalls().set_end_of_file(file)) return abandon_open(file);

    stream* s = new (std::nothrow) stream;
    if (s == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return abandon_open(file);
    }
    s->file.handle = reinterpret_cast<std::intptr_t>(file);
    s->file.readable = parsed.readable;
    s->file.writable = parsed.writable;
    s->exclusive = share == 0;
    s->host = std::move(host);
    // Kept where no other program may change the file.
    if (asked && !cut && s->exclusive) {
        s->opened = opened;
        s->file.opened_length = opened.EndOfFile.QuadPart;
    }
    shared::register_stream(s);
    return s;
}

}  // namespace

stream* open_shared(const char* path, const char* mode, int sharing) {
    stream* s = open_stream(path, mode, sharing);
    if (s == nullptr) shared::note_path_failure(path);
    return s;
}

stream* open_scratch_file() {
    wchar_t directory[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
    if (length == 0 || length > MAX_PATH) {
        shared::note_failure({failure_cause::name_too_long});
        return nullptr;
    }
    wchar_t name[MAX_PATH];
    if (GetTempFileNameW(directory, L"vlt", 0, name) == 0) {
        shared::note_system_failure();
        return nullptr;
    }
    // GetTempFileNameW made the file; this open takes it over, to be
    // deleted as its one handle closes, also when the process is killed.
    const HANDLE file = syscalls().create_file(name, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                               TRUNCATE_EXISTING,
                                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        shared::note_system_failure();
        const DWORD error = GetLastError();
        syscalls().delete_file(name);
        SetLastError(error);
        return nullptr;
    }
    stream* s = new (std::nothrow) stream;
    if (s == nullptr) {
        shared::note_failure({failure_cause::out_of_memory});
        return abandon_open(file);
    }
    s->file.handle = reinterpret_cast<std::intptr_t>(file);
    s->file.readable = true;
    s->file.writable = true;
    s->host = name;
    return s;
}

int stream_sync(stream* s) {
    if (s == nullptr) return -1;
    if (!shared::write_out(s->file)) return -1;
    if (!syscalls().flush_file_buffers(handle_of(*s))) {
        shared::mark_failed(s->file);
        return -1;
    }
    return 0;
}

// Windows has no request to start a write-out without waiting for it; its
// cache manager writes dirty pages out by itself within seconds. The buffer
// is written out, and the later sync does the rest.
int stream_start_writeback(stream* s) {
    if (s == nullptr || !shared::write_out(s->file)) return -1;
    return 0;
}

// A read-only mapping of the whole file. The mapping object can be closed
// at once: the view keeps the section alive until it is unmapped.
const file_view* stream_view(stream* s) {
    if (s == nullptr || !s->file.readable) return nullptr;
    if (!s->view_tried) {
        s->view_tried = true;
        // Bytes read through the view pass no transfer of the stream: from
        // here on the file is asked of whenever its stamp or length is.
        win32::forget_opened_file_information(s);
        LARGE_INTEGER size;
        if (!shared::write_out(s->file) || !syscalls().get_file_size(handle_of(*s), &size) || size.QuadPart <= 0 ||
            static_cast<std::uint64_t>(size.QuadPart) > std::numeric_limits<std::size_t>::max())
            return nullptr;
        const HANDLE mapping = syscalls().create_file_mapping(handle_of(*s), nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping == nullptr) return nullptr;
        const auto length = static_cast<std::size_t>(size.QuadPart);
        void* bytes = syscalls().map_view_of_file(mapping, FILE_MAP_READ, 0, 0, length);
        syscalls().close_handle(mapping);
        if (bytes == nullptr) return nullptr;
        win32::install_view_guard();
        s->view.bytes = static_cast<const unsigned char*>(bytes);
        s->view.length = length;
    }
    return s->view.bytes != nullptr ? &s->view : nullptr;
}

namespace win32 {

bool opened_file_information(stream* s, FILE_NETWORK_OPEN_INFORMATION& information) {
    if (s == nullptr || s->file.opened_length < 0) return false;
    information = s->opened;
    return true;
}

void forget_opened_file_information(stream* s) {
    if (s != nullptr) s->file.opened_length = -1;
}

}  // namespace win32

int stream_stamp(stream* s, file_stamp* stamp) {
    if (s == nullptr || stamp == nullptr || !shared::write_out(s->file)) return -1;
    FILE_NETWORK_OPEN_INFORMATION information;
    const bool known = win32::opened_file_information(s, information) ||
                       win32::open_information_of(handle_of(*s), information);
    if (known && !s->identity_known)
        s->identity_known = win32::identity_of(handle_of(*s), s->host, s->device, s->inode);
    if (!known || !s->identity_known) {
        shared::note_system_failure();
        return -1;
    }
    *stamp = win32::stamp_from(information, s->device, s->inode);
    return 0;
}

int stream_close(stream* s) {
    if (s == nullptr) return -1;
    shared::write_out(s->file);
    if (s->view.bytes != nullptr) syscalls().unmap_view_of_file(s->view.bytes);
    if (!syscalls().close_handle(handle_of(*s))) shared::mark_failed(s->file);
    const bool ok = !s->file.failed;
    // Failing for an earlier failure, the close tells that one's cause.
    if (!ok) shared::note_failure(s->file.cause);
    shared::unregister_stream(s);
    delete s;
    return ok ? 0 : -1;
}

namespace win32 {

bool rename_through_own_stream(const std::wstring& from, const std::wstring& to) {
    stream* s = exclusive_stream_of(from);
    if (s == nullptr) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    // The new name as a full NT path ("\??\C:\..."), the form a rename
    // by handle takes.
    std::wstring target;
    if (!win32::full_path_of(to, target)) return false;
    target.insert(0, L"\\??\\");
    const std::size_t name_bytes = target.size() * sizeof(wchar_t);
    std::vector<unsigned char> bytes(sizeof(FILE_RENAME_INFO) + name_bytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(bytes.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name_bytes);
    std::memcpy(rename->FileName, target.data(), name_bytes);
    if (!syscalls().set_file_information(handle_of(*s), FileRenameInfo, rename, static_cast<DWORD>(bytes.size())))
        return false;
    // A rename by handle has no write-through flag: the file's own flush
    // takes its new name to disk with it.
    syscalls().flush_file_buffers(handle_of(*s));
    return true;
}

}  // namespace win32

}  // namespace platform
