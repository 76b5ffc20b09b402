// A Windows program that holds one file open sharing nothing, as a BBS node
// or an editor may: `hold_file PATH` opens PATH for reading with share mode
// 0, writes "held" (or "failed") on standard output, and keeps the file open
// until its standard input ends. Built with the cross compiler for the tests
// that run the Windows programs under wine.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::fputs(file == INVALID_HANDLE_VALUE ? "failed\n" : "held\n", stdout);
    std::fflush(stdout);
    if (file == INVALID_HANDLE_VALUE) return 1;
    char buffer[64];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    }
    CloseHandle(file);
    return 0;
}
