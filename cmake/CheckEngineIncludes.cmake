# Fails when a file of the update engine includes a project header from outside the layers
# it may use: the engine stands below the application, which must stay free to change.
# Run as: cmake -DSOURCE_DIR=<repo>/src -P CheckEngineIncludes.cmake
set(allowed "^(platform|kernel|pack|net|launcher/update|launcher/zone)/")
file(GLOB_RECURSE engine_files
  ${SOURCE_DIR}/launcher/update/*.h ${SOURCE_DIR}/launcher/update/*.cpp
  ${SOURCE_DIR}/launcher/zone/*.h ${SOURCE_DIR}/launcher/zone/*.cpp)
set(bad "")
foreach(file ${engine_files})
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "${allowed}")
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
      list(APPEND bad "src/${rel}: ${header}")
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "the update engine includes headers from above it:\n  ${text}")
endif()
list(LENGTH engine_files count)
message(STATUS "update engine: ${count} files, includes within its layers")
