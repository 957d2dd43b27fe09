# CTest entries by GoogleTest suite: a test process's start-up (sanitizer runtime, display,
# fonts, fixtures made once) costs far more than most tests, so each suite runs its tests in
# one process, and small suites share one. The list is read from the program after each
# build, as gtest_discover_tests does, and named <program>.<suite>[,<suite>...] (suites of
# one name live in several programs).
# Suites named after PER_TEST get an entry per test, <program>.<suite>.<test>: those whose
# tests each cost seconds, so that no entry runs long on a machine with cores to spare.
# With ZOR_TEST_ENTRY_PER_TEST off (a machine of few cores, where each process's start-up
# and fixtures cost more than the entries' spread gains) they are entries like any other.
function(zor_suite_tests target prefix)
    cmake_parse_arguments(ARG "" "" "PER_TEST" ${ARGN})
    if(NOT ZOR_TEST_ENTRY_PER_TEST)
        set(ARG_PER_TEST "")
    endif()
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    string(REPLACE ";" "," per_test "${ARG_PER_TEST}")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND}
            -D "PROGRAM=$<TARGET_FILE:${target}>"
            -D "PREFIX=${prefix}"
            -D "WORKING_DIRECTORY=${CMAKE_BINARY_DIR}"
            -D "OUTPUT=${list_file}"
            -D "PER_TEST=${per_test}"
            -P "${CMAKE_SOURCE_DIR}/cmake/SuiteTestsScan.cmake"
        BYPRODUCTS "${list_file}"
        VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${list_file}")
endfunction()
