# The house is built in layers, and the compiler keeps to them: each layer's
# target offers its dependants an include root of its own that holds only
# its own folders (or headers), as links into the source tree. The repository
# root is on no include path, so an include of a header of a layer that a
# target does not link fails to compile.

# kaplix_layer_includes(TARGET PATH...): PATH is a folder or a single header,
# relative to the source root; TARGET's dependants (and TARGET itself) see
# each PATH under its own name.
function(kaplix_layer_includes target)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  foreach(path ${ARGN})
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${path})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
