// stream_take_owner_and_mode on Win32: the live file's archive, hidden and
// system attributes, given to the new file through its handle. Its owner
// and its permissions need nothing of ours: a file made in a folder
// inherits the folder's security, as the live file did when it was made
// there, and the new file is made beside the live one.
#include <windows.h>

#include "platform/file_services.h"
#include "platform/shared/buffered_stream.h"
#include "platform/win32/file_stamp.h"
#include "platform/win32/streams.h"
#include "platform/win32/syscalls.h"

namespace platform {
namespace {

using win32::syscalls;

constexpr DWORD kept_attributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

HANDLE handle_of(stream* s) { return reinterpret_cast<HANDLE>(shared::buffer_of(s)->handle); }

int failed(stream* made) {
    shared::mark_failed(*shared::buffer_of(made));
    return -1;
}

bool kept_or_asked_attributes(stream* s, DWORD& attributes) {
    FILE_NETWORK_OPEN_INFORMATION opened;
    if (!win32::opened_file_information(s, opened)) return win32::attributes_of(handle_of(s), attributes);
    attributes = opened.FileAttributes;
    return true;
}

}  // namespace

int stream_take_owner_and_mode(stream* made, stream* live, char* holder, std::size_t holder_size) {
    if (made == nullptr || live == nullptr || holder == nullptr || holder_size == 0) return -1;
    holder[0] = '\0';
    DWORD wanted = 0, had = 0;
    if (!kept_or_asked_attributes(live, wanted) || !kept_or_asked_attributes(made, had)) return failed(made);
    // What follows may change the new file's attributes.
    win32::forget_opened_file_information(made);
    // FILE_ATTRIBUTE_NORMAL stands for "none of them" and goes with no other.
    const DWORD current = had & ~FILE_ATTRIBUTE_NORMAL;
    const DWORD attributes = (current & ~kept_attributes) | (wanted & kept_attributes);
    if (attributes == current) return owner_taken;
    FILE_BASIC_INFO basic = {};  // times of 0 are left as they are
    basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    if (!syscalls().set_file_information(handle_of(made), FileBasicInfo, &basic, sizeof basic)) return failed(made);
    return owner_taken;
}

}  // namespace platform
