# The window's icon, painted by our own generator at build time from the
# block tiles into a source file that the machine layer compiles.
add_executable(kaplix-make-icon
  ${CMAKE_SOURCE_DIR}/tools/make_icon.cpp
  ${CMAKE_SOURCE_DIR}/tools/artwork/tiles.cpp
  ${CMAKE_SOURCE_DIR}/tools/pictures/screen.cpp
  ${CMAKE_SOURCE_DIR}/tools/pictures/canvas.cpp
  ${CMAKE_SOURCE_DIR}/tools/pictures/reduce.cpp
  ${CMAKE_SOURCE_DIR}/machine/text_font.cpp
)
target_include_directories(kaplix-make-icon PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(kaplix-make-icon PRIVATE -ffp-contract=off)

set(KAPLIX_WINDOW_ICON_SOURCE ${CMAKE_BINARY_DIR}/generated/window_icon_data.cpp)
add_custom_command(
  OUTPUT ${KAPLIX_WINDOW_ICON_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND kaplix-make-icon ${KAPLIX_WINDOW_ICON_SOURCE}
  DEPENDS kaplix-make-icon
  COMMENT "Painting the window icon"
)
