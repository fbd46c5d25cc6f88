# Compiler settings shared by every target of the project.
add_library(kestrin_options INTERFACE)
target_compile_options(kestrin_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports -Wrestrict from inside std::string at -O3 where no overlap
  # can occur (a known false positive of that release).
  target_compile_options(kestrin_options INTERFACE -Wno-restrict)
endif()
if(KESTRIN_WERROR)
  target_compile_options(kestrin_options INTERFACE -Werror)
endif()
target_include_directories(kestrin_options INTERFACE ${PROJECT_SOURCE_DIR}/src)

# The fuzz build instruments every object for coverage (libFuzzer's own main
# is linked into the fuzz targets only) and runs under the same sanitizers.
if(KESTRIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KESTRIN_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(KESTRIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Shared objects are linked with every symbol resolved, except where clang's
# sanitizer runtimes are in: clang links them into executables only, so a
# shared object leaves their symbols for the executable that loads it.
function(kestrin_no_undefined target)
  if(NOT ((KESTRIN_SANITIZE OR KESTRIN_FUZZ) AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# A layer library: static, position independent, so that the deliverables can
# take it whole into their shared objects and tests can link it directly.
function(kestrin_layer name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC kestrin_options)
endfunction()

# A unit-test executable registered with CTest.
function(kestrin_test name)
  cmake_parse_arguments(T "" "ENVIRONMENT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main kestrin_options)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE KESTRIN_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  # ENVIRONMENT: one more NAME=value for the test's runs.
  set(more "")
  if(T_ENVIRONMENT)
    string(REPLACE "=" "=set:" change "${T_ENVIRONMENT}")
    set(more ENVIRONMENT_MODIFICATION "${change}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "LC_ALL=C" ${more})
endfunction()

# A test that checks score documents with support/score_validity.hpp: it needs
# libxml2 itself for the full check and the local definitions folder.
function(kestrin_score_checks name)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
  target_link_libraries(${name} PRIVATE PkgConfig::LIBXML2 trelmont_common)
  target_compile_definitions(${name} PRIVATE KESTRIN_DTD_DIR="${PROJECT_SOURCE_DIR}/resources/dtd")
endfunction()
