# Helpers shared by every module's CMakeLists.txt.

# Sets OUT to TRUE when MODULE should be configured (KIV_ONLY empty or naming it).
function(kiv_module_wanted module out)
  if(NOT KIV_ONLY)
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  set(only ${KIV_ONLY})
  if("framework" IN_LIST only)
    list(APPEND only framework/archive platform)
  endif()
  if("core" IN_LIST only)
    list(APPEND only framework/archive platform)
  endif()
  list(FIND only ${module} index)
  if(index EQUAL -1)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# kiv_test_code(target)
# The test programs' own sources (the test cases, their fixtures) are compiled without
# optimisation in the sanitizer build: GoogleTest's macros make them the largest objects of
# the build, and at -O1 they took twice the compile time for code that runs once per test.
# The code under test (the kiv_ libraries and the simulator) keeps the build's -O1, and
# AddressSanitizer and UndefinedBehaviorSanitizer instrument both alike.
#
# GoogleTest's and GoogleMock's headers are precompiled once, in kiv_test_pch, and every
# test program takes that header: parsing them took about 3 s of each test source's compile
# time. A precompiled header only serves sources compiled with the same options, so every
# test program gets the same ones here; -fPIC is what the programs that link Qt get anyway.
function(kiv_test_code_options target)
  if(KIV_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  target_compile_options(${target} PRIVATE -fPIC)
  # Without the time stamp in the precompiled header the compiler cache can reuse the
  # objects built with it (test.sh sets the cache's sloppiness to match).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

function(kiv_test_code target)
  kiv_test_code_options(${target})
  if(NOT TARGET kiv_test_pch)
    add_library(kiv_test_pch OBJECT ${CMAKE_SOURCE_DIR}/tests/precompiled_headers.cpp)
    kiv_test_code_options(kiv_test_pch)
    target_link_libraries(kiv_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(kiv_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${target} REUSE_FROM kiv_test_pch)
endfunction()

# kiv_test(NAME name SOURCES a.cpp b.cpp LIBS lib...)
# One GoogleTest executable; every test in it becomes a CTest test.
function(kiv_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  # A kiv_ library whose module is not configured (or not written yet) is left out.
  set(libs "")
  foreach(lib IN LISTS T_LIBS)
    if(NOT lib MATCHES "^kiv_" OR TARGET ${lib})
      list(APPEND libs ${lib})
    endif()
  endforeach()
  add_executable(${T_NAME} ${T_SOURCES})
  kiv_test_code(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${libs} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${T_NAME} PRIVATE KIV_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  # One ENVIRONMENT entry only: a list here is flattened into the property list by the
  # discovery script, and its second entry became a property name. Leak detection is on by
  # default under AddressSanitizer; the per-test time limit is the one ctest is given.
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# kiv_test_subdirs(PREFIX name LIBS lib...)
# Called from tests/<module>/CMakeLists.txt. Test sources directly in the folder form one
# executable <prefix>_tests; each sub-folder forms <prefix>_<folder>_tests from its *.cpp,
# unless it has a CMakeLists.txt of its own, which is then used instead.
function(kiv_test_subdirs)
  cmake_parse_arguments(T "" "PREFIX" "LIBS" ${ARGN})
  file(GLOB top_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(top_sources)
    kiv_test(NAME ${T_PREFIX}_tests SOURCES ${top_sources} LIBS ${T_LIBS})
  endif()
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${child})
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    if(EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${child})
    else()
      file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
      if(sources)
        kiv_test(NAME ${T_PREFIX}_${child}_tests SOURCES ${sources} LIBS ${T_LIBS})
      endif()
    endif()
  endforeach()
endfunction()

# Links TARGET to each kiv_ library that is configured, and to every other library given.
function(kiv_link target)
  foreach(lib IN LISTS ARGN)
    if(NOT lib MATCHES "^kiv_" OR TARGET ${lib})
      target_link_libraries(${target} PUBLIC ${lib})
    endif()
  endforeach()
endfunction()
