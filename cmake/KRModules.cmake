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
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
    set(target ${module}_tests)
    add_executable(${target} ${ARG_SOURCES})
    if(ARG_GUI)
        target_link_libraries(${target} PRIVATE KRTestMainGui)
    else()
        target_link_libraries(${target} PRIVATE KRTestMain)
    endif()
    target_link_libraries(${target} PRIVATE ${module} ${ARG_LIBS} GTest::gtest GTest::gmock)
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
