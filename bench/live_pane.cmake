# live_pane: the Live page at the size of a two-hour meeting: GUI-thread time
# from a change of the transcript to the end of the page's paint.
if(TARGET KRUI)
    add_executable(live_pane ${CMAKE_CURRENT_LIST_DIR}/live_pane.cpp)
    target_link_libraries(live_pane PRIVATE KRUI)
endif()
