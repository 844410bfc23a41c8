# cmake -DTEST=<Qt Test executable> -DPARTS=<name|name|...> -P CheckTestParts.cmake
#
# Fails when a test function of TEST is run by none of its CTest parts
# (corvanta_add_test_parts): PARTS names each part's functions, a function
# alone or function:data-tag, in which case each of its data rows must be named.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" parts "${PARTS}")
execute_process(COMMAND "${TEST}" -datatags OUTPUT_VARIABLE listed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TEST} -datatags exited with ${status}")
endif()
string(REPLACE "\n" ";" lines "${listed}")
set(missing "")
foreach(line IN LISTS lines)
    # "<class> <function>" or "<class> <function> <data tag>"
    if(NOT line MATCHES "^[^ ]+ ([^ ]+)( (.*))?$")
        continue()
    endif()
    set(function "${CMAKE_MATCH_1}")
    set(tag "${CMAKE_MATCH_3}")
    if(function IN_LIST parts)
        continue()
    endif()
    if(NOT tag STREQUAL "" AND "${function}:${tag}" IN_LIST parts)
        continue()
    endif()
    list(APPEND missing "${function} ${tag}")
endforeach()
if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "Run by no part of ${TEST}:\n  ${text}")
endif()
