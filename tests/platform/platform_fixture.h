// The fixture of the POSIX file-services tests: the fixture of the suite
// that both builds run (tests/file_services), which platform_fixture.cpp
// implements on POSIX.
#pragma once

#include "tests/file_services/file_services_fixture.h"

namespace platform_tests {

using platform_test = file_services_tests::file_services_test;

}  // namespace platform_tests
