# Run by cpack on the packages it made. Its debugging-symbols package lists
# the build directory's paths in its md5sums, and it lacks the copyright and
# changelog: each package is opened, given the right sums and the main
# package's documentation (a link, as Debian's own -dbgsym packages have),
# and built again.
foreach(package ${CPACK_PACKAGE_FILES})
  if(NOT package MATCHES "-dbgsym_.*\\.ddeb$")
    continue()
  endif()
  set(root ${CPACK_TOPLEVEL_DIRECTORY}/repaired-dbgsym)
  file(REMOVE_RECURSE ${root})
  execute_process(COMMAND dpkg-deb -R ${package} ${root} COMMAND_ERROR_IS_FATAL ANY)
  file(MAKE_DIRECTORY ${root}/usr/share/doc)
  file(CREATE_LINK ${CPACK_PACKAGE_NAME} ${root}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym SYMBOLIC)
  file(GLOB_RECURSE debug_files RELATIVE ${root} ${root}/usr/lib/debug/*)
  execute_process(COMMAND md5sum ${debug_files} WORKING_DIRECTORY ${root}
    OUTPUT_FILE ${root}/DEBIAN/md5sums COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb --root-owner-group -b ${root} ${package}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
