# embed_resources(OUTPUT file.cpp NAMESPACE ns FILES symbol=path ...)
# Writes a C++ source that holds each file's bytes as a std::string_view
# named `symbol` in namespace `ns`, so that resources travel inside the
# library that uses them.
function(embed_resources)
  cmake_parse_arguments(E "" "OUTPUT;NAMESPACE" "FILES" ${ARGN})
  set(deps)
  set(args)
  foreach(entry IN LISTS E_FILES)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 1 path)
    list(APPEND deps ${path})
    list(APPEND args "${entry}")
  endforeach()
  string(REPLACE ";" "|" joined "${args}")
  add_custom_command(
    OUTPUT ${E_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${E_OUTPUT} -DNAMESPACE=${E_NAMESPACE} "-DFILES=${joined}"
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedResourceScript.cmake
    DEPENDS ${deps} ${PROJECT_SOURCE_DIR}/cmake/EmbedResourceScript.cmake
    VERBATIM)
endfunction()
