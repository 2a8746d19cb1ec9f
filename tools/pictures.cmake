# The background pictures of the game screen, KBACK0.KPX to KBACK9.KPX,
# painted by our own generator at build time beside the game, which looks for
# them in its own directory.
add_executable(kaplix-make-pictures
  ${CMAKE_CURRENT_LIST_DIR}/make_pictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures/canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures/screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures/reduce.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures/themes_evening.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures/themes_water.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures/themes_mountains.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures/themes_glow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures/themes_space.cpp
  ${CMAKE_SOURCE_DIR}/machine/text_font.cpp
)
target_include_directories(kaplix-make-pictures PRIVATE ${CMAKE_SOURCE_DIR})
# A fused multiply-add rounds once where separate steps round twice; with
# none, every machine computes the same pixels.
target_compile_options(kaplix-make-pictures PRIVATE -ffp-contract=off)

set(KAPLIX_PICTURES "")
foreach(number RANGE 9)
  list(APPEND KAPLIX_PICTURES ${CMAKE_BINARY_DIR}/KBACK${number}.KPX)
endforeach()
add_custom_command(
  OUTPUT ${KAPLIX_PICTURES}
  COMMAND kaplix-make-pictures ${CMAKE_BINARY_DIR}
  DEPENDS kaplix-make-pictures
  COMMENT "Painting the background pictures"
)
add_custom_target(kaplix_pictures ALL DEPENDS ${KAPLIX_PICTURES})
install(FILES ${KAPLIX_PICTURES} DESTINATION ${CMAKE_INSTALL_DATADIR}/kaplix)
