if(TARGET KRUI)
    add_executable(recordings_summary ${CMAKE_CURRENT_LIST_DIR}/recordings_summary.cpp)
    target_link_libraries(recordings_summary PRIVATE KRUI)
endif()
