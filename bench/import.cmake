# Imports a 10-minute 48 kHz stereo MP3 (made at run time with ffmpeg) through
# the file backend and the capture controller into a WAV recording.
add_executable(import ${CMAKE_CURRENT_LIST_DIR}/import.cpp)
target_link_libraries(import PRIVATE KRAudioCapture Qt6::Core)
