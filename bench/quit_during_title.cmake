# quit_during_title: the time from Quit to the end of the application's
# process while the language model writes a finished recording's title (a
# tiny model slowed to 30 ms a token), and how many tokens it writes after
# Quit.
if(TARGET KRUI AND TARGET KRInferenceLocal)
    add_executable(quit_during_title ${CMAKE_CURRENT_LIST_DIR}/quit_during_title.cpp)
    target_link_libraries(quit_during_title PRIVATE KRUI KRInferenceLocal Qt6::Widgets)
    target_compile_definitions(quit_during_title PRIVATE
        KR_PYTHON="/usr/bin/python3"
        KR_TOOLS_DIR="${PROJECT_SOURCE_DIR}/tools")
endif()
