# Speed of the speech recognizer on random-weight models with the shapes of
# the base and small checkpoints, generated at run time.
set(BLA_VENDOR OpenBLAS)
find_package(BLAS REQUIRED)
add_executable(whisper ${CMAKE_CURRENT_LIST_DIR}/whisper.cpp)
target_link_libraries(whisper PRIVATE KRNeural ${BLAS_LIBRARIES})
target_compile_definitions(whisper PRIVATE
    KR_PYTHON="/usr/bin/python3"
    KR_TOOLS_DIR="${PROJECT_SOURCE_DIR}/tools"
    KR_FIXTURES_DIR="${KR_FIXTURES_DIR}")
