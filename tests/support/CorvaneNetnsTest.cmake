# corvane_netns_test(NAME <name> COMMAND <program> [args...]
#                    [ENVIRONMENT <VAR=value>...] [TIMEOUT <seconds>] [LABELS <label>...])
#
# Registers a CTest test whose command runs in its own network and process
# namespaces (tests/support/netns-run.sh): it may bind the program's fixed ports
# and scan or kill processes by name without touching anything outside.
# The environment carries CORVANE_BIN_DIR and CORVANE_SOURCE_DIR as for the
# unit tests, and CORVANE_NETNS_REQUIRED; tests get the label "netns".
set(CORVANE_NETNS_RUN "${CMAKE_CURRENT_LIST_DIR}/netns-run.sh" CACHE INTERNAL
    "Runs a command in its own network and process namespaces")

function(corvane_netns_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "COMMAND;ENVIRONMENT;LABELS" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_COMMAND)
    message(FATAL_ERROR "corvane_netns_test needs NAME and COMMAND")
  endif()
  add_test(NAME ${ARG_NAME} COMMAND ${CORVANE_NETNS_RUN} ${ARG_COMMAND})
  # CORVANE_NETNS_REQUIRED: a case that finds itself outside the namespaces
  # fails rather than skips (tests/support/OwnNamespaces.h).
  set(environment
    "CORVANE_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
    "CORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "CORVANE_NETNS_REQUIRED=1"
    ${ARG_ENVIRONMENT})
  # Inside its namespaces a GoogleTest program has all it needs: a skipped
  # case, or a filter that selects none, would pass without testing anything.
  set_tests_properties(${ARG_NAME} PROPERTIES
    ENVIRONMENT "${environment}"
    FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]|\\] 0 tests from 0 test suites ran"
    LABELS "netns;${ARG_LABELS}")
  if(ARG_TIMEOUT)
    set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()
