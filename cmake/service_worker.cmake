# Writes the site's service worker from its template (cmake -P, called by the
# browser build after each change to the site): the build's id is a hash of
# the site's files and of the worker itself, and the files are listed in the
# worker too.
# Usage: cmake -DSITE=DIR -DFILES="a b ..." -DTEMPLATE=sw.js -DOUTPUT=FILE -P service_worker.cmake

# The hash's first 64 bits tell builds apart well enough.
set(BUILD_ID_LENGTH 16)

separate_arguments(files UNIX_COMMAND "${FILES}")
file(SHA256 ${TEMPLATE} hashes)
string(APPEND hashes "\n")
foreach(file ${files})
  if(NOT EXISTS ${SITE}/${file})
    message(FATAL_ERROR "the site lacks ${file}")
  endif()
  file(SHA256 ${SITE}/${file} hash)
  string(APPEND hashes "${file} ${hash}\n")
endforeach()
string(SHA256 build "${hashes}")
string(SUBSTRING ${build} 0 ${BUILD_ID_LENGTH} KAPLIX_BUILD)
set(KAPLIX_SITE_FILES "${FILES}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
# Newer than what it was made from, even when the files came out the same.
file(TOUCH ${OUTPUT})
