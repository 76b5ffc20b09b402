/*
 * Two independent yes-or-no checks, each reading its environment variable afresh.
 */
#include "platform/console/screen_conventions.h"

#include <cstdlib>
#include <cstring>

namespace console {

bool terminal_type_can_draw() {
    const char* type = std::getenv("TERM");
    return type != nullptr && type[0] != '\0' && std::strcmp(type, "dumb") != 0;
}

bool colours_wanted() {
    const char* no_colour = std::getenv("NO_COLOR");
    // Even NO_COLOR=0 gives false: only emptiness counts, not the value.
    return no_colour == nullptr || no_colour[0] == '\0';
}

}  // namespace console
