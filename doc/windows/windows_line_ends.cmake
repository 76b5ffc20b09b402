# Copies the text file INPUT to OUTPUT with Windows line ends (CR LF), as
# Notepad and the other Windows tools a sysop reads the ZIP's texts with
# expect them. A line end that is CR LF already stays one.
# Usage: cmake -DINPUT=... -DOUTPUT=... -P windows_line_ends.cmake
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
