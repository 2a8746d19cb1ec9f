# The ten generated background pictures: their size, the conventions the game
# draws by, and the places the generator keeps for the game.
add_executable(kaplix_pictures_tests ${CMAKE_CURRENT_LIST_DIR}/pictures_test.cpp)
target_link_libraries(kaplix_pictures_tests PRIVATE kaplix_picture_check GTest::gtest_main)
target_compile_definitions(kaplix_pictures_tests PRIVATE
  KAPLIX_PICTURES_DIR="${CMAKE_BINARY_DIR}"
  KAPLIX_MAKE_PICTURES="$<TARGET_FILE:kaplix-make-pictures>")
add_dependencies(kaplix_pictures_tests kaplix_pictures)
gtest_discover_tests(kaplix_pictures_tests DISCOVERY_MODE PRE_TEST)
