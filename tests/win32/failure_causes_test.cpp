// Why an operation failed, on Win32 (the cases of every platform are
// tests/file_services): the table of GetLastError values, and a drive
// letter that names no drive.
#include <string>

#include "platform/file_services.h"
#include "platform/win32/syscalls.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

using platform::failure_cause;
using platform::win32::call;

using win32_failure_causes = win32_test;

// Each pass arms one injected error, opens a file that would otherwise open, and compares the
// recorded failure with the expected cause. Several errors share a cause, so the cause alone does
// not tell which error occurred; the code does.
TEST_F(win32_failure_causes, each_error_of_a_failed_open_is_translated_once) {
    struct error_case {
        // Serves both as the error to inject and as the code that last_failure must report.
        DWORD error;
        failure_cause cause;
    };
    // Every entry of the table, each with the cause it must give, and one
    // error that the table does not know.
    const error_case cases[] = {
        {ERROR_SHARING_VIOLATION, failure_cause::in_use},
        {ERROR_LOCK_VIOLATION, failure_cause::in_use},
        {ERROR_USER_MAPPED_FILE, failure_cause::in_use},
        {ERROR_FILE_NOT_FOUND, failure_cause::not_found},
        {ERROR_PATH_NOT_FOUND, failure_cause::not_found},
        {ERROR_BAD_NETPATH, failure_cause::not_found},
        {ERROR_BAD_NET_NAME, failure_cause::not_found},
        {ERROR_INVALID_DRIVE, failure_cause::not_found},
        {ERROR_INVALID_NAME, failure_cause::not_found},
        {ERROR_ACCESS_DENIED, failure_cause::access_denied},
        {ERROR_WRITE_PROTECT, failure_cause::read_only_disk},
        {ERROR_DISK_FULL, failure_cause::disk_full},
        {ERROR_HANDLE_DISK_FULL, failure_cause::disk_full},
        {1295, failure_cause::disk_full},  // ERROR_DISK_QUOTA_EXCEEDED
        {ERROR_FILE_TOO_LARGE, failure_cause::too_large},
        {ERROR_NOT_READY, failure_cause::device_error},
        {ERROR_CRC, failure_cause::device_error},
        {ERROR_READ_FAULT, failure_cause::device_error},
        {ERROR_WRITE_FAULT, failure_cause::device_error},
        {ERROR_GEN_FAILURE, failure_cause::device_error},
        {ERROR_IO_DEVICE, failure_cause::device_error},
        {ERROR_NETNAME_DELETED, failure_cause::device_error},
        {ERROR_UNEXP_NET_ERR, failure_cause::device_error},
        {ERROR_DIRECTORY, failure_cause::not_directory},
        {ERROR_FILENAME_EXCED_RANGE, failure_cause::name_too_long},
        {ERROR_BUFFER_OVERFLOW, failure_cause::name_too_long},
        {ERROR_TOO_MANY_OPEN_FILES, failure_cause::too_many_open},
        {ERROR_NOT_ENOUGH_MEMORY, failure_cause::out_of_memory},
        {ERROR_OUTOFMEMORY, failure_cause::out_of_memory},
        {ERROR_FILE_EXISTS, failure_cause::exists},
        {ERROR_ALREADY_EXISTS, failure_cause::exists},
        {ERROR_NOT_SUPPORTED, failure_cause::not_supported},
        {ERROR_INVALID_FUNCTION, failure_cause::not_supported},
        {ERROR_BAD_UNIT, failure_cause::unknown},
    };
    // The file exists and can be read, so a failed open below can only come from the injected
    // error.
    write_file("FILE", "x");
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.error);
        // The 0 lets no call pass first, so the next create_file fails, and only that one. If the
        // open tried again after the error, its second call would reach the real file and return a
        // stream, and the null check below would catch it. The failure is used up in each pass, so
        // it must be armed anew for the next case.
        platform::win32::fail_once_after(call::create_file, 0, c.error);
        EXPECT_EQ(platform::open_shared(path("FILE").c_str(), "rb", platform::deny_none), nullptr);
        // Copied straight after the open, before another operation can record a failure of its
        // own.
        const platform::failure noted = platform::last_failure();
        EXPECT_EQ(noted.cause, c.cause);
        // For example, 1295 gives the cause disk_full but keeps 1295 as its code, and
        // ERROR_BAD_UNIT keeps its number although its cause is unknown.
        EXPECT_EQ(noted.code, static_cast<long>(c.error)) << "the system's own number is kept";
    }
}

TEST_F(win32_failure_causes, a_drive_letter_that_names_no_drive_is_named) {
    char letter = 0;
    // Walks down from Y to N and stops at the first root whose attributes cannot be read. If Y:
    // answers and X: does not, letter becomes X; it stays 0 when all twelve answer, and the test
    // is skipped.
    for (char candidate = 'Y'; candidate >= 'N' && letter == 0; --candidate) {
        const char root[] = {candidate, ':', '\\', '\0'};
        if (GetFileAttributesA(root) == INVALID_FILE_ATTRIBUTES) letter = candidate;
    }
    if (letter == 0) GTEST_SKIP() << "every drive letter from N to Y names a drive";
    const std::string drive(1, letter);
    // A mapping already present in the environment would give the letter a folder, and the first
    // open would then not report drive_unmapped.
    set_env("VELTRASK_DRIVE_" + drive, nullptr);
    const std::string on_it = drive + ":\\BBS\\DATA\\FBASES.DAT";
    EXPECT_EQ(platform::open_shared(on_it.c_str(), "rb", platform::deny_none), nullptr);
    const platform::failure noted = platform::last_failure();
    EXPECT_EQ(noted.cause, failure_cause::drive_unmapped);
    EXPECT_EQ(noted.drive, letter);

    // The same path is opened again with the letter mapped to the test's folder. The letter now
    // leads somewhere, but no BBS folder was made there, so the cause changes to not_found. This
    // also needs the layer to notice a variable that changes between two opens.
    set_env("VELTRASK_DRIVE_" + drive, root().c_str());
    EXPECT_EQ(platform::open_shared(on_it.c_str(), "rb", platform::deny_none), nullptr);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::not_found) << "mapped, the folder has no such file";
}

}  // namespace
}  // namespace win32_tests
