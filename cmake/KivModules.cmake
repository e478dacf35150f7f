# Helpers shared by every module's CMakeLists.txt.

# Sets OUT to TRUE when MODULE should be configured (KIV_ONLY empty or naming it).
function(kiv_module_wanted module out)
  if(NOT KIV_ONLY)
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  list(FIND KIV_ONLY ${module} index)
  if(index EQUAL -1)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# kiv_test(NAME name SOURCES a.cpp b.cpp LIBS lib...)
# One GoogleTest executable; every test in it becomes a CTest test.
function(kiv_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${T_NAME} PRIVATE KIV_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1"
    TIMEOUT 120)
endfunction()
