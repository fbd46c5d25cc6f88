# Installation: kestrin in bin, the two libraries and the shared stand-ins in
# the library folder, the score definitions and stylesheets in
# share/kestrin/dtd. kestrin finds its libraries through its run path and the
# definitions relative to itself (../share/kestrin/dtd), so an installed tree
# works wherever it is put (in the build tree they lie next to kestrin, see
# tools/kestrin).
include(GNUInstallDirs)

set(KESTRIN_SHARED_TARGETS kestrin_runtime kestrin_dom kestrin_host trelmont)
if(TARGET vannoway)
  list(APPEND KESTRIN_SHARED_TARGETS vannoway)
endif()
foreach(target IN LISTS KESTRIN_SHARED_TARGETS)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
endforeach()
set_target_properties(kestrin PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")

install(TARGETS kestrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${KESTRIN_SHARED_TARGETS} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/dtd/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrin/dtd)

