// File stamps on Win32, with the volume serial numbers kept once a volume.
#include "platform/win32/file_stamp.h"

#include <winternl.h>

#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win32/host_path.h"
#include "platform/win32/syscalls.h"

namespace platform::win32 {

namespace {

// The volumes met in this run, by the path of each one's root, and their
// serial numbers; and the serial number found for each folder whose files
// were asked about, and for each directory asked about itself, so that
// another file of a folder met before needs no volume path either.
std::vector<std::pair<std::wstring, DWORD>> serials_by_volume;
std::unordered_map<std::wstring, DWORD> serials_by_place;

template <typename Information>
bool query(HANDLE file, FILE_INFORMATION_CLASS kind, Information& information) {
    return syscalls().query_file_information(file, kind, &information, sizeof information) != FALSE;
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

// The place whose volume a path's entry lies on: a file lies on its
// folder's; a directory may be a volume's mount point, and then lies on
// the volume mounted there, as do its files, so it stands for itself. By
// the full path: a relative one names another place once the current
// directory has changed.
bool place_of(const std::wstring& host, bool is_directory, std::wstring& place) {
    if (!full_path_of(host, place)) return false;
    if (!is_directory) place = host_directory_of(place);
    return true;
}

bool volume_serial_of(HANDLE file, const std::wstring& host, bool is_directory, DWORD& serial) {
    std::wstring place, volume;
    if (!place_of(host, is_directory, place)) return false;
    if (const auto known = serials_by_place.find(place); known != serials_by_place.end()) {
        serial = known->second;
        return true;
    }
    if (!volume_path_of(place, volume)) return false;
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
    serials_by_place.emplace(std::move(place), serial);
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

namespace {

bool identity_of_entry(HANDLE file, const std::wstring& host, bool is_directory, std::uint64_t& device,
                       std::uint64_t& inode) {
    FILE_INTERNAL_INFORMATION internal;
    DWORD serial = 0;
    if (!query(file, FileInternalInformation, internal) || !volume_serial_of(file, host, is_directory, serial))
        return false;
    device = serial;
    inode = static_cast<std::uint64_t>(internal.IndexNumber.QuadPart);
    return true;
}

}  // namespace

// Only a handle opened with backup semantics can be of a directory, and
// those are stamps', which know what they hold.
bool identity_of(HANDLE file, const std::wstring& host, std::uint64_t& device, std::uint64_t& inode) {
    return identity_of_entry(file, host, false, device, inode);
}

namespace {

// The basic and the standard information of the open file, not its
// network-open information: wine answers that one by the file's path (a
// round trip to its server for the path, then a stat of it), these two from
// the open file itself.
bool basic_and_standard_of(HANDLE file, FILE_NETWORK_OPEN_INFORMATION& information,
                           FILE_STANDARD_INFORMATION& standard) {
    FILE_BASIC_INFORMATION basic;
    if (!query(file, FileBasicInformation, basic) || !query(file, FileStandardInformation, standard)) return false;
    information.CreationTime = basic.CreationTime;
    information.LastAccessTime = basic.LastAccessTime;
    information.LastWriteTime = basic.LastWriteTime;
    information.ChangeTime = basic.ChangeTime;
    information.AllocationSize = standard.AllocationSize;
    information.EndOfFile = standard.EndOfFile;
    information.FileAttributes = basic.FileAttributes;
    return true;
}

}  // namespace

HANDLE open_for_query(const std::wstring& host) {
    return syscalls().create_file(host.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool open_information_of(HANDLE file, FILE_NETWORK_OPEN_INFORMATION& information) {
    FILE_STANDARD_INFORMATION standard;
    return basic_and_standard_of(file, information, standard);
}

file_stamp stamp_from(const FILE_NETWORK_OPEN_INFORMATION& information, std::uint64_t device, std::uint64_t inode) {
    file_stamp stamp;
    stamp.device = device;
    stamp.inode = inode;
    stamp.size = information.EndOfFile.QuadPart;
    // FILETIME counts 100-nanosecond steps since 1601; the stamp counts
    // nanoseconds since 1970, as on POSIX.
    constexpr std::int64_t steps_from_1601_to_1970 = 116'444'736'000'000'000;
    stamp.modified_ns = (information.LastWriteTime.QuadPart - steps_from_1601_to_1970) * 100;
    return stamp;
}

bool stamp_and_names_of(HANDLE file, const std::wstring& host, file_stamp& stamp, DWORD& names) {
    FILE_NETWORK_OPEN_INFORMATION open;
    FILE_STANDARD_INFORMATION standard;
    if (!basic_and_standard_of(file, open, standard)) return false;
    const bool is_directory = (open.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    std::uint64_t device = 0, inode = 0;
    if (!identity_of_entry(file, host, is_directory, device, inode)) return false;
    stamp = stamp_from(open, device, inode);
    names = standard.NumberOfLinks;
    return true;
}

bool stamp_of(HANDLE file, const std::wstring& host, file_stamp& stamp) {
    DWORD names = 0;
    return stamp_and_names_of(file, host, stamp, names);
}

void forget_volume_serials() {
    serials_by_volume.clear();
    serials_by_place.clear();
}

}  // namespace platform::win32
