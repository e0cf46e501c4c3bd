# Run by ctest (cmake -P): a sound-server test whose server is missing is
# reported by ctest as skipped, not as passed; and where the run has started
# its servers (KR_TEST_REQUIRE_SOUND_SERVER, set by scripts/test) it fails.
# The tests named run as registered, through a ctest of their own in a folder
# of this check's, so that the outer ctest's logs and timings stay untouched;
# without a PipeWire server for them they are the PipeWire variants of one
# capture test and one whole-application test.
#
# Variables: BINARY_DIR, CTEST, TESTS (a list of test names).
set(work "${BINARY_DIR}/sound-server-skips")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
file(WRITE "${work}/CTestTestfile.cmake"
     "include(\"${BINARY_DIR}/src/KRAudioCapture/CTestTestfile.cmake\")\n"
     "include(\"${BINARY_DIR}/src/KRUI/CTestTestfile.cmake\")\n")
set(regex "")
foreach(name IN LISTS TESTS)
    string(REGEX REPLACE "([][.+*?()^$|\\\\])" "\\\\\\1" quoted "${name}")
    list(APPEND regex "^${quoted}$")
endforeach()
list(JOIN regex "|" regex)
list(LENGTH TESTS count)

function(run_without_pipewire required result_var output_var)
    set(env --unset=KR_TEST_PIPEWIRE_RUNTIME --unset=KR_TEST_REQUIRE_SOUND_SERVER)
    if(required)
        list(APPEND env KR_TEST_REQUIRE_SOUND_SERVER=1)
    endif()
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env ${env} "${CTEST}" --output-on-failure -R "${regex}"
        WORKING_DIRECTORY "${work}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    set(${result_var} "${result}" PARENT_SCOPE)
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

run_without_pipewire(OFF result output)
string(REGEX MATCHALL "[*][*][*]Skipped" skipped "${output}")
list(LENGTH skipped skippedCount)
if(NOT result EQUAL 0 OR NOT skippedCount EQUAL count)
    message(FATAL_ERROR "Without their sound server, ${count} tests should be reported as "
                        "skipped; ctest said (exit ${result}):\n${output}")
endif()

run_without_pipewire(ON result output)
string(REGEX MATCHALL "[*][*][*]Failed" failed "${output}")
list(LENGTH failed failedCount)
if(result EQUAL 0 OR NOT failedCount EQUAL count)
    message(FATAL_ERROR "Where the run started its sound servers, ${count} tests without one "
                        "should fail; ctest said (exit ${result}):\n${output}")
endif()
file(REMOVE_RECURSE "${work}")
