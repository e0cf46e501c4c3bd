# live_memory: what a live recording costs in memory while its transcription
# falls further and further behind: resident memory at 10 minutes and at the
# end of an hour, its growth per hour, the backlog at the end and the audio
# lost on the way from the source to the transcript.
if(TARGET KRUI)
    add_executable(live_memory ${CMAKE_CURRENT_LIST_DIR}/live_memory.cpp)
    target_link_libraries(live_memory PRIVATE KRUI KRSession KRPersistence KRAudioCapture
                                              KRTranscription Qt6::Core)
endif()
