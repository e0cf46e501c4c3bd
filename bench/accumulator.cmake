if(TARGET KRTranscription)
    add_executable(accumulator ${CMAKE_CURRENT_LIST_DIR}/accumulator.cpp)
    target_link_libraries(accumulator PRIVATE KRTranscription)
endif()
