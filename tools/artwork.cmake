# The built-in artwork: painted by our own generator at build time into a
# source file that the game compiles as constant data.
add_executable(kaplix-make-artwork
  ${CMAKE_SOURCE_DIR}/tools/make_artwork.cpp
  ${CMAKE_SOURCE_DIR}/tools/artwork/tiles.cpp
  ${CMAKE_SOURCE_DIR}/tools/artwork/glyphs.cpp
  ${CMAKE_SOURCE_DIR}/tools/artwork/digit_shapes.cpp
  ${CMAKE_SOURCE_DIR}/tools/artwork/letter_shapes.cpp
  ${CMAKE_SOURCE_DIR}/tools/artwork/game_over_caption.cpp
  ${CMAKE_SOURCE_DIR}/tools/artwork/record_panels.cpp
  ${CMAKE_SOURCE_DIR}/machine/text_font.cpp
  ${CMAKE_SOURCE_DIR}/tools/artwork/title_picture.cpp
  ${CMAKE_SOURCE_DIR}/tools/artwork/title_logo.cpp
  ${CMAKE_SOURCE_DIR}/tools/artwork/title_controls.cpp
)
target_include_directories(kaplix-make-artwork PRIVATE ${CMAKE_SOURCE_DIR})
# The title is shaded in floating point; without fused multiply-adds every
# machine rounds the same way and paints the same pixels.
target_compile_options(kaplix-make-artwork PRIVATE -ffp-contract=off)

set(KAPLIX_ARTWORK_SOURCE ${CMAKE_BINARY_DIR}/generated/artwork_data.cpp)
add_custom_command(
  OUTPUT ${KAPLIX_ARTWORK_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND kaplix-make-artwork ${KAPLIX_ARTWORK_SOURCE}
  DEPENDS kaplix-make-artwork
  COMMENT "Painting the built-in artwork"
)
# Named, so that the browser build can have its native build paint it alone.
add_custom_target(kaplix_artwork DEPENDS ${KAPLIX_ARTWORK_SOURCE})
