# Build information for the about screen and the update check. The build date
# is SOURCE_DATE_EPOCH when set, else the time of the commit the tree is at,
# else the top-level CMakeLists.txt's: never the time of configuring, which
# would rewrite the header, and recompile its users, on every configure of an
# unchanged tree.
find_package(Git QUIET)
# Configures again when the file git keeps <ref> in changes.
function(kr_configure_depends_on_git_ref ref)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-path ${ref}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    get_filename_component(path "${path}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
    if(EXISTS "${path}")
        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    endif()
endfunction()
set(KR_BUILD_EPOCH "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(KR_BUILD_EPOCH $ENV{SOURCE_DATE_EPOCH})
elseif(GIT_EXECUTABLE)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE KR_BUILD_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE kr_git_result ERROR_QUIET)
    if(kr_git_result EQUAL 0)
        # A new commit configures again, so that the date follows it.
        execute_process(COMMAND ${GIT_EXECUTABLE} symbolic-ref -q HEAD
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        OUTPUT_VARIABLE kr_branch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        foreach(kr_ref HEAD packed-refs ${kr_branch})
            kr_configure_depends_on_git_ref(${kr_ref})
        endforeach()
    else()
        set(KR_BUILD_EPOCH "")
    endif()
endif()
if(KR_BUILD_EPOCH STREQUAL "")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt KR_BUILD_EPOCH "%s" UTC)
endif()
set(KR_BUILD_NUMBER "1" CACHE STRING "Build number shown beside the version")

# The web hosts the application may name: the release manifest's (the update
# check fetches "https://<host>/appcast.json"), the downloads page's
# ("https://<host>/downloads") and the product's website (the Help menu opens
# "https://<host>/support"). They are packaging settings, not part of the
# source; empty means the build has no update check, no downloads page and no
# support page.
set(KR_UPDATE_HOST "" CACHE STRING "Host of the release manifest (empty: no update check)")
set(KR_DOWNLOADS_HOST "" CACHE STRING "Host of the downloads page (empty: none)")
set(KR_WEBSITE_HOST "" CACHE STRING "Host of the product's website (empty: no support page)")
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildInfo.h.in
               ${CMAKE_BINARY_DIR}/generated/KRBuildInfo.h @ONLY)
