# Shared build settings for every Corvanta target.

set(CORVANTA_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")

# Folders made by the install (and so in the Debian package) are 0755 whatever
# the umask of whoever installs or packages: under umask 077 they would be 0700.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The umask still cuts those (they go through mkdir), so the install sets the
# modes itself, and only on the folders it makes: a folder already there (an
# 0700 ~/.local/share) keeps its own. Its first step, before anything is
# installed, notes which of the folders it may make are there already; its last
# (cmake/Package.cmake) sets the others. See cmake/InstallFolderModes.cmake.
install(CODE "set(corvanta_folder_step record)
include(\"${CMAKE_BINARY_DIR}/InstallFolders.cmake\")
include(\"${CMAKE_CURRENT_LIST_DIR}/InstallFolderModes.cmake\")")

# corvanta_install_folders(<folder>...): the folders, relative to the prefix,
# that install rules put files in. The install makes 0755 those of them and of
# their parents that it makes; a folder not named here keeps the mode the umask
# gave it, and the install check (tests/install) reports it.
function(corvanta_install_folders)
    set_property(GLOBAL APPEND PROPERTY CORVANTA_INSTALL_FOLDERS ${ARGN})
endfunction()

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

# corvanta_add_test(<name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>] [NO_RUN])
#
# One Qt Test executable registered with CTest (with NO_RUN not registered:
# corvanta_add_test_parts registers it in parts). Each test gets its own HOME and
# XDG folders under the build tree, and renders offscreen with the software
# scene graph. D-Bus and XDG_RUNTIME_DIR come from the caller (tools/test.sh
# runs everything inside a private dbus-run-session with an unlocked keyring).
function(corvanta_add_test name)
    cmake_parse_arguments(ARG "NO_RUN" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    corvanta_target_defaults(${name})
    target_link_libraries(${name} PRIVATE Qt6::Test corvanta_testsupport ${ARG_LIBS})
    if(NOT ARG_NO_RUN)
        add_test(NAME ${name} COMMAND ${name})
        corvanta_test_environment(${name} ${ARG_ENV})
    endif()
endfunction()

# corvanta_add_test_parts(<target> <part> <functions> [<part> <functions>...])
#
# Registers the Qt Test executable <target> (made by corvanta_add_test with
# NO_RUN) as several CTest tests, <target>_<part>, each running <functions>:
# its test functions, or function:data-tag, separated by "|" (Qt Test runs
# those named on its command line). CTest runs the parts side by side, so a
# long test is not one long run. One part may be "*": every test function no
# other part names (a function split by data tags elsewhere included), so a
# new function needs no line unless it is long; the program's main must be
# CORVANTA_TEST_MAIN_WITH_GALLERY (tests/support/gallerymain.h), which takes
# the others as `-except`. One more test, <target>_parts, fails when a test
# function (or a data row of one listed by tag) is in no part.
function(corvanta_add_test_parts target)
    set(all "")
    set(rest "")
    set(parts ${ARGN})
    while(parts)
        list(POP_FRONT parts part functions)
        if(functions STREQUAL "*")
            if(rest)
                message(FATAL_ERROR "${target}: parts ${rest} and ${part} both take the rest")
            endif()
            set(rest ${part})
        else()
            string(REPLACE "|" ";" names "${functions}")
            add_test(NAME ${target}_${part} COMMAND ${target} ${names})
            corvanta_test_environment(${target}_${part})
            list(APPEND all ${names})
        endif()
    endwhile()
    string(REPLACE ";" "|" all "${all}")
    if(rest)
        add_test(NAME ${target}_${rest} COMMAND ${target} -except "${all}")
        corvanta_test_environment(${target}_${rest})
    endif()
    add_test(NAME ${target}_parts
        COMMAND ${CMAKE_COMMAND} "-DTEST=$<TARGET_FILE:${target}>" "-DPARTS=${all}" "-DREST=${rest}"
                -P "${CORVANTA_CMAKE_DIR}/CheckTestParts.cmake")
    corvanta_test_environment(${target}_parts)
endfunction()

# corvanta_test_environment(<test> [<VAR=value...>]): what every test runs in.
function(corvanta_test_environment name)
    set(home "${CMAKE_BINARY_DIR}/test-home/${name}")
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${CORVANTA_TEST_TIMEOUT}
        ENVIRONMENT "HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_CACHE_HOME=${home}/.cache;QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;CORVANTA_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output/${name};${ARGN}")
    if(CORVANTA_SANITIZER_ENV)
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${CORVANTA_SANITIZER_ENV})
    endif()
endfunction()

# corvanta_add_opengl_test(<name> <target> <screen> [<VAR=value...>])
#
# The test executable <target> run again as <name> under Xvfb on OpenGL (Mesa),
# the path a desktop takes, on a screen of <screen> pixels ("1920x1080"). Without
# xvfb-run nothing is added.
# Under the sanitizers, Mesa's driver threads and the full unwinding on every
# allocation deadlock in libgcc's unwinder (the run hangs), and with the fast
# unwinding the driver's own allocations (no frame pointers) cannot be told
# apart: these runs keep memory errors and undefined behaviour fatal but check
# no leaks, which the same test checks on the software renderer.
function(corvanta_add_opengl_test name target screen)
    find_program(XVFB_RUN xvfb-run)
    if(NOT XVFB_RUN)
        return()
    endif()
    add_test(NAME ${name} COMMAND ${XVFB_RUN} -a -s "-screen 0 ${screen}x24" $<TARGET_FILE:${target}>)
    corvanta_test_environment(${name} QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND= QSG_RHI_BACKEND=opengl ${ARGN})
    if(CORVANTA_SANITIZE)
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
            "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:strict_init_order=1:fast_unwind_on_malloc=1"
            "LSAN_OPTIONS=fast_unwind_on_malloc=1")
    endif()
endfunction()

# corvanta_sanitize(<target> [<extra sanitizer>...])
#
# Builds and links the target with AddressSanitizer and UndefinedBehaviorSanitizer
# (the fuzz targets add "fuzzer"). clang 14 cannot build some coroutine files
# with UBSan's "function" check ("Cannot represent a difference across
# sections"), so that one check is off there.
# Every report is fatal (-fno-sanitize-recover=all): UBSan otherwise prints its
# report and lets the program carry on and exit 0, so no run would fail on it.
function(corvanta_sanitizer_flags out)
    string(JOIN "," sanitizers ${ARGN} address undefined)
    set(flags -fsanitize=${sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 15)
        list(APPEND flags -fno-sanitize=function)
    endif()
    set(${out} ${flags} PARENT_SCOPE)
endfunction()

function(corvanta_sanitize target)
    corvanta_sanitizer_flags(flags ${ARGN})
    target_compile_options(${target} PRIVATE ${flags})
    target_link_options(${target} PRIVATE ${flags})
endfunction()

# The sanitizer build of the whole suite (-DCORVANTA_SANITIZE=ON): every target
# of this project, the application and the stand-in included, is built with
# AddressSanitizer and UndefinedBehaviorSanitizer, and each test runs with the
# leak suppressions of tools/lsan.supp (leaks inside Qt's and the system's own
# libraries only). Qt and the system libraries themselves are not instrumented.
# A test's limit in seconds. Under the sanitizers a Debug build with whole
# stacks on every allocation runs the longest tests (the parts of the chat
# view and of the PDF's pages) for several minutes: the limit, and Qt Test's own limit
# on one test function, are half an hour there.
set(CORVANTA_TEST_TIMEOUT 300)
set(CORVANTA_SANITIZER_ENV "")
if(CORVANTA_SANITIZE)
    set(CORVANTA_TEST_TIMEOUT 1800)
    corvanta_sanitizer_flags(corvanta_flags)
    add_compile_options(${corvanta_flags})
    add_link_options(${corvanta_flags})
    set(CORVANTA_SANITIZER_ENV
        "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_init_order=1"
        "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
        # Whole stacks for every allocation: Qt is built without frame pointers,
        # so the fast unwinder stops at its first frame and no suppression
        # could tell one library's leak from another's.
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0"
        "QTEST_FUNCTION_TIMEOUT=1800000")
endif()
