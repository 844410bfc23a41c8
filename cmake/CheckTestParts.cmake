# cmake -DTEST=<Qt Test executable> -DPARTS=<name|name|...> [-DREST=<part>] -P CheckTestParts.cmake
#
# Fails when a test function of TEST is run by none of its CTest parts
# (corvanta_add_test_parts): PARTS names each part's functions, a function
# alone or function:data-tag, in which case each of its data rows must be named.
# With REST (a part that runs every function the others do not name) only the
# functions split by data tag are checked: each of their rows must be named, as
# the rest part leaves such a function out whole.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" parts "${PARTS}")
execute_process(COMMAND "${TEST}" -datatags OUTPUT_VARIABLE listed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TEST} -datatags exited with ${status}")
endif()
string(REPLACE "\n" ";" lines "${listed}")
set(split "")
foreach(name IN LISTS parts)
    if(name MATCHES "^([^:]+):")
        list(APPEND split "${CMAKE_MATCH_1}")
    endif()
endforeach()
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
    if(REST AND NOT function IN_LIST split)
        continue()
    endif()
    list(APPEND missing "${function} ${tag}")
endforeach()
if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "Run by no part of ${TEST}:\n  ${text}")
endif()
