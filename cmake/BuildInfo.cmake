# Build information for the about screen and the update check. The build date
# honours SOURCE_DATE_EPOCH so reproducible builds get a stable date.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(KR_BUILD_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    string(TIMESTAMP KR_BUILD_EPOCH "%s" UTC)
endif()
set(KR_BUILD_NUMBER "1" CACHE STRING "Build number shown beside the version")
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildInfo.h.in
               ${CMAKE_BINARY_DIR}/generated/KRBuildInfo.h @ONLY)
