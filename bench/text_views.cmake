if(TARGET KRUI)
    add_executable(text_views ${CMAKE_CURRENT_LIST_DIR}/text_views.cpp)
    target_link_libraries(text_views PRIVATE KRUI)
endif()
