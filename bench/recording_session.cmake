# recording_session: a 10-minute file imported through the capture model with a
# recognizer that answers at once (audio seconds per wall second), and one
# snapshot of a 3-hour transcript handed through the session hook into a real
# object store.
add_executable(recording_session ${CMAKE_CURRENT_LIST_DIR}/recording_session.cpp)
target_link_libraries(recording_session PRIVATE KRUI KRPersistence KRTranscription Qt6::Core)
