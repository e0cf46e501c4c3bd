# Translation through the Apertium backend (whole text and a live feed) and the
# local-model backend on a tiny model generated at run time.
add_executable(translation ${CMAKE_CURRENT_LIST_DIR}/translation.cpp)
target_link_libraries(translation PRIVATE KRTranslation Qt6::Core QCoro6::Core)
target_compile_definitions(translation PRIVATE KR_PYTHON="/usr/bin/python3"
                           KR_TOOLS_DIR="${PROJECT_SOURCE_DIR}/tools")
