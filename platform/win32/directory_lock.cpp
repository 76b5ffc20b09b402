// Locks on a directory on Win32, from named mutexes. No file is made, the
// directory and its files stay open to every program, and the lock goes
// away with the process however it ends: Windows closes a dead process's
// handles, and a mutex it owned is abandoned, which the next taker gets.
//
// The objects are named after the directory's volume serial number and
// file index, so every spelling of its path and every mapped drive lead to
// the same lock, and live in the Global namespace, so that runs in other
// sessions (a service, a scheduled task) see them too:
// - "...-x", owned by the one exclusive holder;
// - "...-s", which exists while any shared holder keeps a handle to it;
// - "...-g", owned for the moment in which a lock is taken, so that the
//   test for the other kind and the taking are one step.
// Windows lets the owner of a mutex take it again, so the locks this
// process holds are also kept on a list of its own: a second lock of a
// directory that this process holds conflicts like one of another process.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "platform/win32/host_path.h"
#include "platform/win32/syscalls.h"

namespace platform {

namespace {

using win32::syscalls;

// Taking the gate waits only for another taker's few calls; a gate held
// longer than this counts as another run's lock.
constexpr DWORD gate_wait_ms = 2000;

struct held_lock {
    HANDLE object;
    std::wstring key;
    bool exclusive;
};
std::vector<held_lock> held;

bool held_here(const std::wstring& key, bool exclusive_only) {
    for (const held_lock& lock : held)
        if (lock.key == key && (lock.exclusive || !exclusive_only)) return true;
    return false;
}

// "Global\veltrask-directory-<volume serial>-<file index>", or false when
// the directory cannot be examined.
bool key_of(const char* directory_path, std::wstring& key) {
    std::wstring host;
    if (!win32::host_path_of(directory_path, host)) return false;
    const HANDLE directory = syscalls().create_file(host.c_str(), FILE_READ_ATTRIBUTES,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (directory == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information;
    const bool ok = syscalls().get_file_information(directory, &information) != FALSE &&
                    (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    syscalls().close_handle(directory);
    if (!ok) return false;
    wchar_t text[80];
    std::swprintf(text, sizeof text / sizeof text[0], L"Global\\veltrask-directory-%08lx-%08lx%08lx",
                  static_cast<unsigned long>(information.dwVolumeSerialNumber),
                  static_cast<unsigned long>(information.nFileIndexHigh),
                  static_cast<unsigned long>(information.nFileIndexLow));
    key = text;
    return true;
}

// Takes the mutex without waiting longer than `wait_ms`: 0 owned (also when
// its last owner died holding it), 1 owned by another, -1 failed. `mutex`
// is the handle, which the caller closes.
int take_mutex(const std::wstring& name, DWORD wait_ms, HANDLE& mutex) {
    mutex = syscalls().create_mutex(nullptr, FALSE, name.c_str());
    // A mutex that another account made (a run as a service) may refuse
    // this one: it exists, so that run holds it or is taking it.
    if (mutex == nullptr) return GetLastError() == ERROR_ACCESS_DENIED ? 1 : -1;
    switch (syscalls().wait_for_single_object(mutex, wait_ms)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:
        return 0;
    case WAIT_TIMEOUT:
        return 1;
    default:
        return -1;
    }
}

void close_mutex(HANDLE mutex, bool owned) {
    if (mutex == nullptr) return;
    if (owned) syscalls().release_mutex(mutex);
    syscalls().close_handle(mutex);
}

// Whether some process keeps the shared holders' object open.
int shared_holders_exist(const std::wstring& key) {
    const HANDLE existing = syscalls().open_mutex(SYNCHRONIZE, FALSE, (key + L"-s").c_str());
    if (existing != nullptr) {
        syscalls().close_handle(existing);
        return 1;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) return 1;  // there, made by another account
    return error == ERROR_FILE_NOT_FOUND ? 0 : -1;
}

// With the gate held: the lock of the wanted kind, or why not.
int take_under_gate(const std::wstring& key, bool exclusive, HANDLE& object) {
    object = nullptr;
    if (held_here(key, !exclusive)) return 1;
    if (exclusive) {
        const int shared_held = shared_holders_exist(key);
        if (shared_held != 0) return shared_held;
    }
    HANDLE owner = nullptr;
    const int taken = take_mutex(key + L"-x", 0, owner);
    if (taken != 0) {
        close_mutex(owner, false);
        return taken;
    }
    if (exclusive) {
        object = owner;  // kept owned until the unlock
        return 0;
    }
    // No exclusive holder: the shared object is held open, and the
    // exclusive mutex given back.
    object = syscalls().create_mutex(nullptr, FALSE, (key + L"-s").c_str());
    close_mutex(owner, true);
    return object != nullptr ? 0 : -1;
}

}  // namespace

int lock_directory(const char* directory_path, bool exclusive, directory_lock* lock) {
    if (lock == nullptr) return -1;
    lock->handle = -1;
    std::wstring key;
    if (!key_of(directory_path, key)) return -1;
    HANDLE gate = nullptr;
    const int gate_taken = take_mutex(key + L"-g", gate_wait_ms, gate);
    if (gate_taken != 0) {
        close_mutex(gate, false);
        return gate_taken;  // 1: another run is taking a lock of it
    }
    HANDLE object = nullptr;
    const int result = take_under_gate(key, exclusive, object);
    close_mutex(gate, true);
    if (result != 0) return result;
    held.push_back(held_lock{object, key, exclusive});
    lock->handle = reinterpret_cast<std::intptr_t>(object);
    return 0;
}

void unlock_directory(directory_lock* lock) {
    if (lock == nullptr || lock->handle == -1) return;
    const auto object = reinterpret_cast<HANDLE>(lock->handle);
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->object != object) continue;
        close_mutex(object, it->exclusive);
        held.erase(it);
        break;
    }
    lock->handle = -1;
}

}  // namespace platform
