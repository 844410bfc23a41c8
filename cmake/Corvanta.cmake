# Shared build settings for every Corvanta target.

# Warnings on everywhere; errors in CI (-DCORVANTA_WERROR=ON).
function(corvanta_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(CORVANTA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    target_compile_definitions(${target} PRIVATE
        CORVANTA_APP_ID="${CORVANTA_APP_ID}"
        CORVANTA_VERSION="${CORVANTA_VERSION}")
endfunction()

# corvanta_add_test(<name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>])
#
# One Qt Test executable registered with CTest. Each test gets its own HOME and
# XDG folders under the build tree, and renders offscreen with the software
# scene graph. D-Bus and XDG_RUNTIME_DIR come from the caller (tools/test.sh
# runs everything inside a private dbus-run-session with an unlocked keyring).
function(corvanta_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    corvanta_target_defaults(${name})
    target_link_libraries(${name} PRIVATE Qt6::Test corvanta_testsupport ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    corvanta_test_environment(${name} ${ARG_ENV})
endfunction()

# corvanta_test_environment(<test> [<VAR=value...>]): what every test runs in.
function(corvanta_test_environment name)
    set(home "${CMAKE_BINARY_DIR}/test-home/${name}")
    set_tests_properties(${name} PROPERTIES
        TIMEOUT 300
        ENVIRONMENT "HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_CACHE_HOME=${home}/.cache;QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;CORVANTA_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output/${name};${ARGN}")
endfunction()

# corvanta_sanitize(<target> [<extra sanitizer>...])
#
# Builds and links the target with AddressSanitizer and UndefinedBehaviorSanitizer
# (the fuzz targets add "fuzzer"). clang 14 cannot build some coroutine files
# with UBSan's "function" check ("Cannot represent a difference across
# sections"), so that one check is off there.
function(corvanta_sanitize target)
    string(JOIN "," sanitizers ${ARGN} address undefined)
    set(flags -fsanitize=${sanitizers})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 15)
        list(APPEND flags -fno-sanitize=function)
    endif()
    target_compile_options(${target} PRIVATE ${flags})
    target_link_options(${target} PRIVATE ${flags})
endfunction()
