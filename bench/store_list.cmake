# store_list: time of a library list read (summaries()) over 10,000 sessions
# with 30 KB transcripts, for the object store and the JSON-file store.
add_executable(store_list ${CMAKE_CURRENT_LIST_DIR}/store_list.cpp)
target_link_libraries(store_list PRIVATE KRPersistence)
