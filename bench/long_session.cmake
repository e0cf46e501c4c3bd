# long_session: what a three-hour recording costs against a ten-minute one:
# resident memory, one snapshot write, one append to the Live page's
# transcript and the transcriber's backlog, at 10 minutes and at 3 hours.
if(TARGET KRUI)
    add_executable(long_session ${CMAKE_CURRENT_LIST_DIR}/long_session.cpp)
    target_link_libraries(long_session PRIVATE KRUI KRPersistence KRAudioCapture KRTranscription
                                               Qt6::Core)
endif()
