# Writes the add_test lines of a GoogleTest program, small suites together (see SuiteTests.cmake).
cmake_policy(SET CMP0057 NEW) # if(IN_LIST) in script mode
execute_process(
    COMMAND "${PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${WORKING_DIRECTORY}"
    TIMEOUT 60
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${output}${errors}")
endif()

string(REPLACE "," ";" per_test "${PER_TEST}")
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(content "")
set(suite "")
set(enabled 0)
# COST: without timings of an earlier run, ctest starts the entries of more tests first, so
# that few cores do not end on one long entry.
macro(add_entry name filter tests)
    string(APPEND content
        "add_test([==[${PREFIX}.${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${PREFIX}.${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] COST ${tests})\n")
endmacro()
# Small suites share an entry: a sanitized test process costs about a second of processor
# time to start and to end (the runtime's set-up, the leak scan), more than most small
# suites take. Suites join the entry in the program's order until it holds eight tests.
set(group_size 8)
set(group_names "")
set(group_filter "")
set(group_tests 0)
macro(flush_group)
    if(group_tests GREATER 0)
        string(REPLACE ";" "," group_name "${group_names}")
        string(REPLACE ";" ":" group_filter "${group_filter}")
        add_entry("${group_name}" "${group_filter}" ${group_tests})
    endif()
    set(group_names "")
    set(group_filter "")
    set(group_tests 0)
endmacro()
macro(flush_suite)
    if(NOT suite STREQUAL "" AND enabled GREATER 0 AND NOT suite IN_LIST per_test)
        list(APPEND group_names "${suite}")
        list(APPEND group_filter "${suite}.*")
        math(EXPR group_tests "${group_tests} + ${enabled}")
        if(group_tests GREATER_EQUAL group_size)
            flush_group()
        endif()
    endif()
endmacro()
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        flush_suite()
        set(suite "${CMAKE_MATCH_1}")
        set(enabled 0)
    elseif(line MATCHES "^  ([^ ]+)")
        set(test "${CMAKE_MATCH_1}")
        if(NOT test MATCHES "^DISABLED_")
            math(EXPR enabled "${enabled} + 1")
            if(suite IN_LIST per_test)
                add_entry("${suite}.${test}" "${suite}.${test}" 1)
            endif()
        endif()
    endif()
endforeach()
flush_suite()
flush_group()
if(content STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} lists no test")
endif()
file(WRITE "${OUTPUT}" "${content}")
