# Writes one add_test per suite of a GoogleTest program (see SuiteTests.cmake).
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

string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(content "")
set(suite "")
set(enabled 0)
macro(flush_suite)
    if(NOT suite STREQUAL "" AND enabled GREATER 0)
        string(APPEND content
            "add_test([==[${PREFIX}.${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
            "set_tests_properties([==[${PREFIX}.${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==])\n")
    endif()
endmacro()
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        flush_suite()
        set(suite "${CMAKE_MATCH_1}")
        set(enabled 0)
    elseif(line MATCHES "^  ([^ ]+)" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
        math(EXPR enabled "${enabled} + 1")
    endif()
endforeach()
flush_suite()
if(content STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} lists no test")
endif()
file(WRITE "${OUTPUT}" "${content}")
