# Run by ctest (cmake -P): configures the project again from scratch with the
# tests turned off, as a user building only the application does, and fails
# when that configuration does. Linking anything but a target is an error
# here, so a module that links a test-only library outside the tests shows up
# at configure time instead of as a missing "-l" at link time.
#
# Variables: SOURCE_DIR, BINARY_DIR, GENERATOR.
file(REMOVE_RECURSE "${BINARY_DIR}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BINARY_DIR}" -G "${GENERATOR}"
            -DKR_BUILD_TESTS=OFF -DKR_BUILD_BENCH=ON -DCMAKE_LINK_LIBRARIES_ONLY_TARGETS=ON
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Configuring with KR_BUILD_TESTS=OFF failed:\n${output}")
endif()
file(REMOVE_RECURSE "${BINARY_DIR}")
