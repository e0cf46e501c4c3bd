# export: PDF export of long sessions from "save chosen" to the signed file,
# how its time grows with the text, the Markdown builder on 10,000 paragraphs,
# and the longest stretch the GUI thread is blocked during a long PDF export.
if(TARGET KRDocuments)
    add_executable(export ${CMAKE_CURRENT_LIST_DIR}/export.cpp)
    target_link_libraries(export PRIVATE KRDocuments)
endif()
