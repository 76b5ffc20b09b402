#include "repair/run/board_line.h"

#include <cstring>

#include "platform/file_services.h"

namespace repair {

void board_line(const board_paths& board, path_buffer& line) {
    const char* data_dir = board.data_dir.text;
    path_buffer folder;
    join_path(folder, {data_dir[0] == '\0' ? "." : data_dir});
    char host[sizeof line.text];
    if (platform::host_path_text(folder.text, host, sizeof host) != 0) {
        format_message(line, "Board: %s", data_dir);
        return;
    }
    // The folder, not a name in it: no separator at its end, but a root's.
    std::size_t length = std::strlen(host);
    while (length > 1 && (host[length - 1] == '/' || host[length - 1] == '\\') && host[length - 2] != ':')
        host[--length] = '\0';
    format_message(line, "Board: %s", host);
}

}  // namespace repair
