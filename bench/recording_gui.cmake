# recording_gui: the longest stretch the GUI thread does not answer while the
# application's core records 60 s from the file backend at full speed into a
# store whose writes are slowed to 200 ms each, with a transcript of 100,000
# characters pending from the first snapshot on; then how long it stops
# answering while a three-hour recording whose header needs repair is restored
# at a start and quit during the transcription of its rest.
if(TARGET KRUI)
    add_executable(recording_gui ${CMAKE_CURRENT_LIST_DIR}/recording_gui.cpp)
    target_link_libraries(recording_gui PRIVATE KRUI KRPersistence KRAudioCapture KRTranscription
                                                Qt6::Core)
endif()
