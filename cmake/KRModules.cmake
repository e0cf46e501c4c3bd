# kr_add_module_tests(<Module> SOURCES <files...> [LIBS <targets...>] [GUI])
#
# Builds <Module>_tests from the given sources with the shared GoogleTest main
# (which owns a QCoreApplication, or a QApplication with GUI) and registers each
# test case with ctest under the LABEL <Module>, so `ctest -L <Module>` runs
# exactly that module's tests.
function(kr_add_module_tests module)
    if(NOT KR_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "GUI;GUI_ONLY" "" "SOURCES;LIBS" ${ARGN})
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
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${module}
                   ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                   TIMEOUT 600)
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
    # as gtest_discover_tests does for the others.
    set_tests_properties(${added} PROPERTIES
        LABELS "${module};pipewire"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KR_TEST_SOUND_SERVER=pipewire"
        SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
        TIMEOUT 600)
endfunction()

