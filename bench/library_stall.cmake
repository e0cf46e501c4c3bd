# library_stall: the longest stretch the GUI thread does not answer while
# sessions of a 10,000-session library are renamed, deleted and restored over
# a store whose every call is slowed to 200 ms.
if(TARGET KRUI)
    add_executable(library_stall ${CMAKE_CURRENT_LIST_DIR}/library_stall.cpp)
    target_link_libraries(library_stall PRIVATE KRUI KRPersistence KRAudioCapture KRTranscription
                                                Qt6::Core)
endif()
