// The other process of the Win32 tests: it takes what it is asked for,
// signals the ready event, and holds it until the done event is set.
//   holder open-none|open-exclusive FILE READY DONE
//   holder lock-shared|lock-exclusive FILE READY DONE
// open-none opens as a BBS would that lets others read and write; lock-*
// takes the board lock's byte of FILE (a FBASES.DAT) as another run would.
// It exits 2 when it cannot take what was asked.
#include <windows.h>

#include <cstring>

#include "platform/file_services.h"
#include "repair/board/board_lock.h"

int main(int argc, char** argv) {
    if (argc != 5) return 1;
    const char* what = argv[1];
    const char* target = argv[2];
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
    HANDLE done = OpenEventA(SYNCHRONIZE, FALSE, argv[4]);
    if (ready == nullptr || done == nullptr) return 1;

    HANDLE file = INVALID_HANDLE_VALUE;
    platform::byte_lock lock;
    if (std::strcmp(what, "open-none") == 0 || std::strcmp(what, "open-exclusive") == 0) {
        const DWORD share = std::strcmp(what, "open-none") == 0 ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
        file = CreateFileA(target, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 2;
    } else if (std::strcmp(what, "lock-shared") == 0 || std::strcmp(what, "lock-exclusive") == 0) {
        const bool exclusive = std::strcmp(what, "lock-exclusive") == 0;
        if (platform::lock_byte(target, repair::board_lock_offset, exclusive, &lock) != 0) return 2;
    } else {
        return 1;
    }
    SetEvent(ready);
    WaitForSingleObject(done, 120000);
    // The lock and the file go with the process.
    return 0;
}
