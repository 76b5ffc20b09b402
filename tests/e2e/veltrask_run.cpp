#include "tests/e2e/veltrask_run.h"

namespace e2e {

// The paths come from the build as VELTRASK_EXE and VELTRASK_OS2_EXE, given
// to the harness library alone. Constant, so that a test suite instantiated
// over the builds at start-up finds them filled in.
constinit const veltrask_build veltrask_builds[2] = {
    {"dos", VELTRASK_EXE, 'D'},
    {"os2", VELTRASK_OS2_EXE, 'O'},
};

}  // namespace e2e
