cmake_policy(SET CMP0057 NEW)
# Fails when models_tests.py has a case that cmake/ModelsTests.cmake does not run.
file(STRINGS "${SOURCE}" lines REGEX "^    def test_")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^    def (test_[a-z0-9_]+).*" "\\1" case "${line}")
    if(NOT case IN_LIST CASES)
        message(FATAL_ERROR "${case} of ${SOURCE} is not registered in cmake/ModelsTests.cmake")
    endif()
endforeach()
