# The browser build, included by the top-level CMakeLists.txt when it is
# configured with emscripten (cmake --preset web). The game's sources are the
# same; only the machine's backend and the program's entry differ.

include(ExternalProject)

# The artwork and the pictures are painted by our generators on the build
# machine itself: the native build of this same tree, in a subdirectory, makes
# them, so they are byte for byte the ones the native game shows.
find_program(KAPLIX_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(KAPLIX_HOST_DIR ${CMAKE_BINARY_DIR}/host)
set(KAPLIX_ARTWORK_SOURCE ${KAPLIX_HOST_DIR}/generated/artwork_data.cpp)
set(KAPLIX_PICTURES "")
foreach(number RANGE 9)
  list(APPEND KAPLIX_PICTURES ${KAPLIX_HOST_DIR}/KBACK${number}.KPX)
endforeach()
# The icons the installed page shows, among those the generators paint.
set(KAPLIX_PAGE_ICON_SIZES 192 512)
set(KAPLIX_PAGE_ICONS "")
foreach(size ${KAPLIX_PAGE_ICON_SIZES})
  list(APPEND KAPLIX_PAGE_ICONS ${KAPLIX_HOST_DIR}/icons/kaplix-${size}.png)
endforeach()
ExternalProject_Add(kaplix_host_generators
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${KAPLIX_HOST_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${KAPLIX_HOST_CXX}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${KAPLIX_HOST_DIR} --target kaplix_artwork kaplix_pictures
    kaplix_icons
  BUILD_ALWAYS TRUE
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${KAPLIX_ARTWORK_SOURCE} ${KAPLIX_PICTURES} ${KAPLIX_PAGE_ICONS}
)

# The dumps' JSON library is header-only: its headers are taken from the
# system alone, without the rest of the system's include directory, whose C
# library is not emscripten's.
find_path(KAPLIX_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(KAPLIX_JSON_LINK ${CMAKE_BINARY_DIR}/json-include/nlohmann)
if(NOT EXISTS ${KAPLIX_JSON_LINK})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/json-include)
  file(CREATE_LINK ${KAPLIX_JSON_INCLUDE}/nlohmann ${KAPLIX_JSON_LINK} SYMBOLIC)
endif()
add_library(kaplix_json INTERFACE)
target_include_directories(kaplix_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/json-include)
add_library(nlohmann_json::nlohmann_json ALIAS kaplix_json)

# Debian's emscripten runs its JavaScript optimiser on Debian's node modules.
find_path(KAPLIX_NODE_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs
  REQUIRED NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK
  "${CMAKE_COMMAND} -E env NODE_PATH=${KAPLIX_NODE_MODULES}")

# The page: our own HTML (page/) beside emscripten's .js, .wasm and the data package
# of the pictures, and the icons, all in site/, the directory ./web serves;
# and the service worker that keeps all of them for playing offline.
set(KAPLIX_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(KAPLIX_PAGE_FILES index.html page.css page.js overlays.css overlays.js touch.css touch.js
  offline.js manifest.webmanifest replay.js scores.js)
set(KAPLIX_PROGRAM_FILES kaplix.js kaplix.wasm kaplix.data)

function(kaplix_web_page)
  add_dependencies(kaplix_display kaplix_host_generators)
  add_executable(kaplix app/web_main.cpp)
  # Its recordings name the version, as the native program's do.
  target_compile_definitions(kaplix PRIVATE KAPLIX_VERSION="${PROJECT_VERSION}")
  target_link_libraries(kaplix PRIVATE kaplix_app)
  set(backend_js ${CMAKE_SOURCE_DIR}/backends/browser/browser_backend.js)
  set(preload "")
  foreach(picture ${KAPLIX_PICTURES})
    get_filename_component(name ${picture} NAME)
    list(APPEND preload "SHELL:--preload-file ${picture}@/pictures/${name}")
  endforeach()
  target_link_options(kaplix PRIVATE
    # The game loop blocks in its waits; Asyncify lets them yield to the page.
    -sASYNCIFY
    -sASYNCIFY_STACK_SIZE=16384
    # What never waits is left as it is, not rewritten to unwind: the
    # program's start up (app/web_main.cpp) and the recording's reader in it,
    # and what runs at every refresh, the flash limiter and the frame taken
    # for it. Allocating never waits either: no new-handler is ever set.
    "-sASYNCIFY_REMOVE=kaplix_start,FlashLimiter::*,*BrowserBackend::takeFrame*,operator.new*"
    # The page's wait (backends/browser/browser_backend.cpp) resumes the
    # program from its animation frame itself.
    -sASYNCIFY_IMPORTS=pageWait
    -sEXIT_RUNTIME=1
    -sENVIRONMENT=web
    # Fixed, so that a frame handed to the page stays where it is; room for
    # the game and the longest recording the page replays (page/replay.js).
    -sALLOW_MEMORY_GROWTH=0
    -sINITIAL_MEMORY=33554432
    -sFORCE_FILESYSTEM=1
    -lidbfs.js
    "SHELL:--pre-js ${backend_js}"
    ${preload}
  )
  set_target_properties(kaplix PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${KAPLIX_SITE_DIR}
    LINK_DEPENDS "${backend_js};${KAPLIX_PICTURES}")
  set(copied "")
  foreach(file ${KAPLIX_PAGE_FILES})
    add_custom_command(OUTPUT ${KAPLIX_SITE_DIR}/${file}
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/page/${file} ${KAPLIX_SITE_DIR}/${file}
      DEPENDS ${CMAKE_SOURCE_DIR}/page/${file})
    list(APPEND copied ${KAPLIX_SITE_DIR}/${file})
  endforeach()
  set(site_files ${KAPLIX_PAGE_FILES} ${KAPLIX_PROGRAM_FILES})
  foreach(icon ${KAPLIX_PAGE_ICONS})
    get_filename_component(name ${icon} NAME)
    add_custom_command(OUTPUT ${KAPLIX_SITE_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${icon} ${KAPLIX_SITE_DIR}/${name}
      DEPENDS ${icon})
    list(APPEND copied ${KAPLIX_SITE_DIR}/${name})
    list(APPEND site_files ${name})
  endforeach()
  # The worker names the build by a hash of every file it keeps, so that any
  # change to any of them is a new worker, which replaces the old cache.
  string(REPLACE ";" " " site_list "${site_files}")
  set(worker ${CMAKE_SOURCE_DIR}/page/sw.js)
  set(worker_script ${CMAKE_SOURCE_DIR}/cmake/service_worker.cmake)
  add_custom_command(OUTPUT ${KAPLIX_SITE_DIR}/sw.js
    COMMAND ${CMAKE_COMMAND} -DSITE=${KAPLIX_SITE_DIR} "-DFILES=${site_list}"
      -DTEMPLATE=${worker} -DOUTPUT=${KAPLIX_SITE_DIR}/sw.js -P ${worker_script}
    DEPENDS ${worker} ${worker_script} ${copied} kaplix
    COMMENT "Naming the build in the service worker")
  add_custom_target(kaplix_page ALL DEPENDS ${copied} ${KAPLIX_SITE_DIR}/sw.js)
endfunction()
