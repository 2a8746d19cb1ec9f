# The picture tool, run as a program, and the convention check, called directly.
find_package(PNG REQUIRED)

add_executable(kaplix_kpx_tests ${CMAKE_CURRENT_LIST_DIR}/kpx_tool_test.cpp)
target_link_libraries(kaplix_kpx_tests PRIVATE kaplix_picture_check PNG::PNG GTest::gtest_main)
target_compile_definitions(kaplix_kpx_tests PRIVATE KPX_TOOL="$<TARGET_FILE:kaplix-kpx>")
add_dependencies(kaplix_kpx_tests kaplix-kpx)
gtest_discover_tests(kaplix_kpx_tests DISCOVERY_MODE PRE_TEST)
