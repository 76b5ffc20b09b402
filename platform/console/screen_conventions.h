// What the environment says of the screen, by the conventions that programs
// on a terminal share: TERM names the terminal's type, and "dumb" (or no
// name at all) is a terminal that cannot take cursor or colour sequences (an
// editor's shell, some serial consoles); NO_COLOR set to anything but empty
// asks for a screen without colours. Both platforms' screens read them here.
#pragma once

namespace console {

// False when TERM is "dumb", empty or unset: the screen is then not drawn,
// and the final screen goes to standard error as where there is no terminal.
bool terminal_type_can_draw();

// False when NO_COLOR is set and not empty: the screen is drawn in the
// screen's own default colours.
bool colours_wanted();

}  // namespace console
