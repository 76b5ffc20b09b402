# Whole repair runs end to end: complete runs on generated trees, runs that
# must stop before their first rename, and the two builds side by side.
add_executable(e2e_repair_tests
  repair_checks.cpp
  repair_faults_test.cpp
  repair_run_test.cpp
  two_builds_test.cpp
)
target_link_libraries(e2e_repair_tests PRIVATE veltrask_e2e_harness GTest::gmock GTest::gtest_main)
target_compile_definitions(e2e_repair_tests PRIVATE
  VELTRASK_EXE="$<TARGET_FILE:veltrask>"
  VELTRASK_OS2_EXE="$<TARGET_FILE:veltrask-os2>")
add_dependencies(e2e_repair_tests veltrask veltrask-os2)
gtest_discover_tests(e2e_repair_tests)
