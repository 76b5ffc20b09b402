// The reset between tests of the POSIX file services: the call table as
// reset_syscalls() leaves it, and nothing learned through earlier calls.
#pragma once

namespace platform::posix {

// Puts every real call back, clears every injected failure and every count,
// and forgets the directory spellings and the last directory resolved, which
// a test's stand-ins or its changes behind the layer's back may have made
// untrue.
void reset_for_tests();

}  // namespace platform::posix
