// The fixture of the Win32 file-services tests: the fixture of the suite
// that both builds run (tests/file_services), which win32_fixture.cpp
// implements on Win32, and the holder program for the cases of this folder.
// Paths are the program's own narrow paths, with backslashes.
#pragma once

#include <windows.h>

#include <string>

#include "tests/file_services/file_services_fixture.h"

namespace win32_tests {

using win32_test = file_services_tests::file_services_test;

// Another process (the holder program) that holds a file open, or the
// board lock's byte of a file, until it is released or destroyed.
class holder_process {
public:
    // `what` is "open-none <file>", "open-exclusive <file>",
    // "lock-shared <file>" or "lock-exclusive <file>". True once the
    // holder has taken what it was asked for.
    bool start(const std::string& what, const std::string& target);
    // Lets the holder end, and waits for it to end.
    void release();
    ~holder_process() { release(); }

private:
    HANDLE process_ = nullptr;
    HANDLE done_ = nullptr;
};

}  // namespace win32_tests
