# The reference data the tests and benchmarks compare against (real tokenizer
# files, the published mel filter bank) is not part of the repository: it sits
# in the shared folder beside the checkout, "../shared/fixtures". Chosen once
# here, in this order:
#   -DKR_FIXTURES_DIR=... or the environment variable KR_FIXTURES_DIR;
#   ../shared/fixtures beside this checkout;
#   for a clone of a local checkout (a throwaway clone made to prove a clean
#   build), the folder beside the checkout it was cloned from.
set(KR_FIXTURES_DIR "$ENV{KR_FIXTURES_DIR}" CACHE PATH "Folder of the shared test fixtures")
if(NOT KR_FIXTURES_DIR)
    set(_beside "${PROJECT_SOURCE_DIR}/../shared/fixtures")
    if(IS_DIRECTORY "${_beside}")
        set(_found "${_beside}")
    else()
        find_package(Git QUIET)
        if(GIT_FOUND)
            execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" remote get-url origin
                            OUTPUT_VARIABLE _origin OUTPUT_STRIP_TRAILING_WHITESPACE
                            ERROR_QUIET RESULT_VARIABLE _result)
            if(_result EQUAL 0 AND IS_DIRECTORY "${_origin}/../shared/fixtures")
                set(_found "${_origin}/../shared/fixtures")
            endif()
        endif()
    endif()
    if(NOT _found)
        message(WARNING "No shared fixtures beside the checkout (../shared/fixtures); "
                        "the tests that compare against them will fail. Set KR_FIXTURES_DIR.")
        set(_found "${_beside}")
    endif()
    get_filename_component(_found "${_found}" ABSOLUTE)
    set(KR_FIXTURES_DIR "${_found}" CACHE PATH "Folder of the shared test fixtures" FORCE)
endif()
message(STATUS "Shared test fixtures: ${KR_FIXTURES_DIR}")
