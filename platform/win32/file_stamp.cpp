// File stamps on Win32, with the volume serial numbers kept once a volume.
#include "platform/win32/file_stamp.h"

#include <winternl.h>

#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win32/syscalls.h"

namespace platform::win32 {

namespace {

// The volumes met in this run, by the path of each one's root, and their
// serial numbers; and the serial number found for each path asked about,
// so that a path stamped again needs no volume path either.
std::vector<std::pair<std::wstring, DWORD>> serials_by_volume;
std::unordered_map<std::wstring, DWORD> serials_by_path;

template <typename Information>
bool query(HANDLE file, FILE_INFORMATION_CLASS kind, Information& information) {
    return syscalls().query_file_information(file, kind, &information, sizeof information) != FALSE;
}

bool full_path_of(const std::wstring& host, std::wstring& full) {
    const DWORD needed = GetFullPathNameW(host.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return false;
    full.assign(needed, L'\0');
    const DWORD length = GetFullPathNameW(host.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return false;
    full.resize(length);
    return true;
}

bool volume_path_of(const std::wstring& full, std::wstring& volume) {
    std::vector<wchar_t> buffer(full.size() + 2);
    if (!syscalls().get_volume_path(full.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()))) return false;
    volume = buffer.data();
    return true;
}

// A volume that has no serial number to give (wine's for a tmpfs mount,
// which refuses the request as an unknown function) is volume 0, as
// GetFileInformationByHandle reports it there.
bool serial_asked_of(HANDLE file, DWORD& serial) {
    if (syscalls().get_volume_information(file, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_INVALID_FUNCTION && error != ERROR_NOT_SUPPORTED) return false;
    serial = 0;
    return true;
}

// By the full path: a relative one names another file once the current
// directory has changed.
bool volume_serial_of(HANDLE file, const std::wstring& host, DWORD& serial) {
    std::wstring full, volume;
    if (!full_path_of(host, full)) return false;
    if (const auto known = serials_by_path.find(full); known != serials_by_path.end()) {
        serial = known->second;
        return true;
    }
    if (!volume_path_of(full, volume)) return false;
    bool found = false;
    for (const auto& [root, known] : serials_by_volume) {
        if (CompareStringOrdinal(root.c_str(), -1, volume.c_str(), -1, TRUE) != CSTR_EQUAL) continue;
        serial = known;
        found = true;
        break;
    }
    if (!found) {
        if (!serial_asked_of(file, serial)) return false;
        serials_by_volume.emplace_back(std::move(volume), serial);
    }
    serials_by_path.emplace(std::move(full), serial);
    return true;
}

}  // namespace

bool attributes_of(HANDLE file, DWORD& attributes) {
    FILE_BASIC_INFORMATION basic;
    if (!query(file, FileBasicInformation, basic)) return false;
    attributes = basic.FileAttributes;
    return true;
}

bool names_of(HANDLE file, DWORD& names) {
    FILE_STANDARD_INFORMATION standard;
    if (!query(file, FileStandardInformation, standard)) return false;
    names = standard.NumberOfLinks;
    return true;
}

bool identity_of(HANDLE file, const std::wstring& host, std::uint64_t& device, std::uint64_t& inode) {
    FILE_INTERNAL_INFORMATION internal;
    DWORD serial = 0;
    if (!query(file, FileInternalInformation, internal) || !volume_serial_of(file, host, serial)) return false;
    device = serial;
    inode = static_cast<std::uint64_t>(internal.IndexNumber.QuadPart);
    return true;
}

bool stamp_of(HANDLE file, const std::wstring& host, file_stamp& stamp) {
    FILE_NETWORK_OPEN_INFORMATION open;
    if (!query(file, FileNetworkOpenInformation, open) || !identity_of(file, host, stamp.device, stamp.inode))
        return false;
    stamp.size = open.EndOfFile.QuadPart;
    // FILETIME counts 100-nanosecond steps since 1601; the stamp counts
    // nanoseconds since 1970, as on POSIX.
    constexpr std::int64_t steps_from_1601_to_1970 = 116'444'736'000'000'000;
    stamp.modified_ns = (open.LastWriteTime.QuadPart - steps_from_1601_to_1970) * 100;
    return true;
}

void forget_volume_serials() {
    serials_by_volume.clear();
    serials_by_path.clear();
}

}  // namespace platform::win32
