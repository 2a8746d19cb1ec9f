# The picture tool and the convention check it shares with the tests.
find_package(PNG REQUIRED)

add_library(kaplix_picture_check STATIC ${CMAKE_CURRENT_LIST_DIR}/picture_check.cpp)
target_include_directories(kaplix_picture_check PUBLIC ${CMAKE_SOURCE_DIR})

add_executable(kaplix-kpx ${CMAKE_CURRENT_LIST_DIR}/kpx_tool.cpp)
target_link_libraries(kaplix-kpx PRIVATE kaplix_picture_check PNG::PNG)
install(TARGETS kaplix-kpx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
