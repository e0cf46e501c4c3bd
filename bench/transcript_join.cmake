if(TARGET KRTranscription)
    add_executable(transcript_join ${CMAKE_CURRENT_LIST_DIR}/transcript_join.cpp)
    target_link_libraries(transcript_join PRIVATE KRTranscription)
endif()
