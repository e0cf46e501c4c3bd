# For kr_add_module_tests: discovers the cases of <target> that <filter>
# selects and appends to `script` (in the caller's scope) what gives them
# <labels> once ctest has read them, with what tells a test that takes turns
# at the sound server that it is registered so (PulseTurn checks).
macro(kr_discover_waiting_tests target filter group labels)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         TEST_FILTER "${filter}" TEST_LIST ${target}_${group}
                         PROPERTIES LABELS ${module} ${properties})
    string(APPEND script "if(${target}_${group})\n"
           "  set_tests_properties(\${${target}_${group}} PROPERTIES\n"
           "    LABELS \"${labels}\"\n"
           "    ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;KR_TEST_WAITS_ON_SOUND_SERVER=1\")\n"
           "endif()\n")
endmacro()

# kr_add_module_tests(<Module> SOURCES <files...> [LIBS <targets...>] [GUI]
#                     [WAITS_ON_SOUND_SERVER <patterns...>] [TIMES_THE_START <patterns...>])
#
# Builds <Module>_tests from the given sources with the shared GoogleTest main
# (which owns a QCoreApplication, or a QApplication with GUI) and registers each
# test case with ctest under the LABEL <Module>, so `ctest -L <Module>` runs
# exactly that module's tests.
#
# The test cases matching WAITS_ON_SOUND_SERVER (GoogleTest filter patterns,
# "Suite.*" or "Suite.Case*") wait in real time on the test run's sound server
# and take turns at it: they carry the label WaitsOnSoundServer as well, and
# scripts/test runs them beside the others. Those matching TIMES_THE_START
# measure how soon a recording begins and carry TimesTheStart as well as
# WaitsOnSoundServer: scripts/test runs them last, on a quiet machine.
function(kr_add_module_tests module)
    if(NOT KR_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "GUI;GUI_ONLY" "" "SOURCES;LIBS;WAITS_ON_SOUND_SERVER;TIMES_THE_START"
                          ${ARGN})
    set(target ${module}_tests)
    add_executable(${target} ${ARG_SOURCES})
    if(ARG_GUI)
        target_link_libraries(${target} PRIVATE KRTestMainGui)
    elseif(ARG_GUI_ONLY)
        target_link_libraries(${target} PRIVATE KRTestMainGuiOnly)
    else()
        target_link_libraries(${target} PRIVATE KRTestMain)
    endif()
    target_link_libraries(${target} PRIVATE ${module} ${ARG_LIBS} GTest::gtest GTest::gmock)
    # A test program's own files may be compiled at -O0 (the sanitizer build's
    # and scripts/build-env's choice): they are half of a build's compile time,
    # and the tests spend their time in the code they test, which keeps its
    # optimization. The neural runtime's tests compute reference passes
    # themselves and keep it too.
    if(KR_SANITIZE)
        set(testOptimize "${KR_SANITIZE_TEST_OPTIMIZE}")
    else()
        set(testOptimize "${KR_TEST_OPTIMIZE}")
    endif()
    if(testOptimize AND NOT module STREQUAL "KRNeural")
        target_compile_options(${target} PRIVATE ${testOptimize})
    endif()
    target_compile_definitions(${target} PRIVATE
        KR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        KR_BINARY_DIR="${PROJECT_BINARY_DIR}"
        KR_FIXTURES_DIR="${KR_FIXTURES_DIR}")
    # The PipeWire variants of this program's tests take the same labels
    # (kr_add_sound_server_tests).
    set_property(GLOBAL PROPERTY KR_TIMES_THE_START_${module} "${ARG_TIMES_THE_START}")
    list(JOIN ARG_WAITS_ON_SOUND_SERVER ":" waiting)
    list(JOIN ARG_TIMES_THE_START ":" timed)
    string(JOIN ":" both ${waiting} ${timed})
    # Each discovery lists the cases of one filter: the others, those that
    # wait on the sound server, those that time the start. The test lists
    # exist only when ctest reads them, so a script of this directory's gives
    # the latter two their labels then: a list given to the discovery's
    # PROPERTIES would be split into separate arguments.
    set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
    if(NOT both)
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                             PROPERTIES LABELS ${module} ${properties})
        return()
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         TEST_FILTER "-${both}" TEST_LIST ${target}_OTHERS
                         PROPERTIES LABELS ${module} ${properties})
    set(script "")
    if(waiting)
        set(filter "${waiting}")
        if(timed)
            string(APPEND filter "-${timed}")
        endif()
        kr_discover_waiting_tests(${target} "${filter}" WAITING "${module};WaitsOnSoundServer")
    endif()
    if(timed)
        kr_discover_waiting_tests(${target} "${timed}" TIMED
                                  "${module};WaitsOnSoundServer;TimesTheStart")
    endif()
    set(labels "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
    file(WRITE "${labels}" "${script}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels}")
endfunction()

# kr_add_sound_server_tests(<Module> [SOURCES <files...>] [NAMES <Suite.Case...>])
#
# Registers the tests of the given sources of a module's test program, or the
# named test cases, once more, to run against the PipeWire sound server of the test run as well as against
# PulseAudio (scripts/test-services starts both). Their names start with
# "pipewire/"; they carry the module's label and "pipewire". Meant for the tests
# that exercise the sound server itself, since every test here adds to the run.
function(kr_add_sound_server_tests module)
    if(NOT KR_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;NAMES" ${ARGN})
    set(added)
    if(ARG_SOURCES)
        gtest_add_tests(TARGET ${module}_tests
            SOURCES ${ARG_SOURCES}
            TEST_PREFIX "pipewire/"
            TEST_LIST added)
    endif()
    # Single test cases (Suite.Case) of a test program that has many others.
    foreach(name IN LISTS ARG_NAMES)
        add_test(NAME "pipewire/${name}" COMMAND ${module}_tests "--gtest_filter=${name}")
        list(APPEND added "pipewire/${name}")
    endforeach()
    # Without a PipeWire server these tests skip (or fail, where the run has
    # started one: KR_TEST_REQUIRE_SOUND_SERVER); ctest counts a skip as one,
    # as gtest_discover_tests does for the others. They all wait on the
    # server; those the program's TIMES_THE_START names time the start too.
    set_tests_properties(${added} PROPERTIES
        LABELS "${module};pipewire;WaitsOnSoundServer"
        ENVIRONMENT
            "QT_QPA_PLATFORM=offscreen;KR_TEST_SOUND_SERVER=pipewire;KR_TEST_WAITS_ON_SOUND_SERVER=1"
        SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
        TIMEOUT 600)
    get_property(timedPatterns GLOBAL PROPERTY KR_TIMES_THE_START_${module})
    foreach(pattern IN LISTS timedPatterns)
        # A GoogleTest filter pattern as a regular expression (test names
        # hold letters, digits, "_" and the ".").
        string(REPLACE "." "\\." regex "${pattern}")
        string(REPLACE "*" ".*" regex "${regex}")
        string(REPLACE "?" "." regex "${regex}")
        foreach(test IN LISTS added)
            if(test MATCHES "^pipewire/${regex}$")
                set_property(TEST "${test}" APPEND PROPERTY LABELS TimesTheStart)
            endif()
        endforeach()
    endforeach()
endfunction()

