# GoogleTest for a cross-build: built from Debian's sources (the googletest
# package) by the cross compiler, with the target names that find_package
# gives elsewhere (GTest::gtest, GTest::gtest_main), so a test's CMake file
# links it the same way on every target.
set(VELTRASK_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${VELTRASK_GTEST_SOURCE}/src/gtest-all.cc)
  message(FATAL_ERROR "GoogleTest's sources are not in ${VELTRASK_GTEST_SOURCE} (Debian package googletest)")
endif()
add_library(veltrask_gtest STATIC ${VELTRASK_GTEST_SOURCE}/src/gtest-all.cc)
target_include_directories(veltrask_gtest SYSTEM PUBLIC ${VELTRASK_GTEST_SOURCE}/include)
target_include_directories(veltrask_gtest PRIVATE ${VELTRASK_GTEST_SOURCE})
target_compile_options(veltrask_gtest PRIVATE -w)
add_library(veltrask_gtest_main STATIC ${VELTRASK_GTEST_SOURCE}/src/gtest_main.cc)
target_link_libraries(veltrask_gtest_main PUBLIC veltrask_gtest)
target_compile_options(veltrask_gtest_main PRIVATE -w)
add_library(GTest::gtest ALIAS veltrask_gtest)
add_library(GTest::gtest_main ALIAS veltrask_gtest_main)
