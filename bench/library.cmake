# library: opening the library model over an object store of 10,000 sessions
# with 30 KB transcripts, and a soft delete with undo at that size.
if(TARGET KRUI)
    add_executable(library ${CMAKE_CURRENT_LIST_DIR}/library.cpp)
    target_link_libraries(library PRIVATE KRUI KRPersistence)
endif()
