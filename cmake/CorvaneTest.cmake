# How test programs are built and registered with CTest.
#
# Every test program links corvane_testmain (tests/support), compiled once: the
# main that points tests at the built programs and the shipped data. Every test
# source starts from the precompiled GoogleTest and Qt headers made with it.
#
#   corvane_test(<name> SOURCES ... [LIBS ...])
#       a test program whose cases CTest runs on the host: one CTest test per
#       case, or, with CORVANE_TEST_WHOLE_PROGRAMS, the whole program as one
#       test with its cases shuffled
#   corvane_test_program(<name> SOURCES ... [LIBS ...] [OWN_MAIN])
#       only the program, for tests that register it themselves (the namespace
#       tests, with corvane_netns_test); OWN_MAIN when it brings its own main
include(GoogleTest)

# One process per case isolates the cases, but a sanitizer build pays its
# start-up and every fixture's one-time set-up per case; a whole program with
# its cases shuffled also shows cases that lean on each other.
option(CORVANE_TEST_WHOLE_PROGRAMS
       "Register each test program as one CTest test that runs its cases shuffled" ${CORVANE_SANITIZE})

# Precompiled headers: on for every test program unless turned off (for a
# compiler that cannot share them, or to check that each source includes what
# it uses).
option(CORVANE_TEST_PCH "Share precompiled GoogleTest and Qt headers among the test programs" ON)

# Each test program compiled as a few large sources rather than one per test
# file: most of a test file's compile time is the headers every file shares.
option(CORVANE_TEST_UNITY "Compile the sources of each test program together (unity build)" ON)

function(corvane_test_program name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Both bring GoogleTest, QtCore and the test include folders.
  if(ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} corvane_testheaders)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} corvane_testmain)
  endif()
  corvane_defaults(${name})
  if(CORVANE_TEST_PCH)
    target_precompile_headers(${name} REUSE_FROM corvane_testmain)
  endif()
  if(CORVANE_TEST_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

function(corvane_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  corvane_test_program(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
  if(CORVANE_TEST_WHOLE_PROGRAMS)
    add_test(NAME ${name} COMMAND ${name} --gtest_shuffle)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "CORVANE_BIN_DIR=${CMAKE_BINARY_DIR}/bin;CORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      LABELS "whole-program")
  else()
    # Listed when CTest starts rather than after each link: a build then
    # starts no CMake process per test program only to write its list.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()
