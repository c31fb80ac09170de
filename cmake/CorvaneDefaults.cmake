# Compile settings every Corvane target shares: warnings on, sanitizers on request.

# Each library compiled as a few large sources rather than one per file: most
# of a file's compile time is the Qt, log4cplus and standard headers every file
# shares, and a cold build on two cores took seven minutes compiling them
# again and again. Off, each source is compiled alone (to check that it
# includes what it uses, or to rebuild one file quickly).
option(CORVANE_UNITY "Compile the sources of each library and program together in batches (unity build)" ON)
function(corvane_unity target)
  if(CORVANE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# The ordinary build's debug information is line tables: enough for a
# backtrace, a sanitizer's report and a profile, at three quarters of the
# compile time full debug information takes. Configure with
# CMAKE_BUILD_TYPE=Debug for a debugger session.
set(CORVANE_DEBUG_INFO "-g1" CACHE STRING "Debug information option of a RelWithDebInfo build")
add_compile_options("$<$<CONFIG:RelWithDebInfo>:${CORVANE_DEBUG_INFO}>")

function(corvane_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(CORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(CORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz targets share the sanitizer build rather than a build of their own:
# every library gets libFuzzer's coverage instrumentation (which the sanitizer
# runtime answers in ordinary programs), and only the targets in fuzz/ link the
# fuzzer's driver.
if(CORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "CORVANE_FUZZ needs clang (libFuzzer); the compiler is ${CMAKE_CXX_COMPILER_ID}")
  endif()
  if(NOT CORVANE_SANITIZE)
    message(FATAL_ERROR "CORVANE_FUZZ needs CORVANE_SANITIZE: a fuzz run without the sanitizers finds only crashes")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# One library per subsystem; sources are included as "subsystem/File.h".
function(corvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  corvane_unity(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  corvane_defaults(${name})
endfunction()

# Test programs and their registration with CTest.
include(CorvaneTest)
