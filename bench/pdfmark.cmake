# pdfmark: signing and appending the AI statement to a 50 MB PDF, verifying
# it, and the same file through sha256sum for scale.
if(TARGET KRMarks)
    add_executable(pdfmark ${CMAKE_CURRENT_LIST_DIR}/pdfmark.cpp)
    target_link_libraries(pdfmark PRIVATE KRMarks)
endif()
