# llm_engine: what the engine adds on top of the runtime's decoding: the cost
# of the watermarking processor per token and the speed-up of reusing the
# prefilled transcript across briefing sections.
if(TARGET KRInferenceLocal)
    add_executable(llm_engine ${CMAKE_CURRENT_LIST_DIR}/llm_engine.cpp)
    target_link_libraries(llm_engine PRIVATE KRInferenceLocal)
    # The watermarking processor is private to the module.
    target_include_directories(llm_engine PRIVATE ${PROJECT_SOURCE_DIR}/src/KRInferenceLocal/src)
    target_compile_definitions(llm_engine PRIVATE
        KR_PYTHON="/usr/bin/python3"
        KR_TOOLS_DIR="${PROJECT_SOURCE_DIR}/tools")
endif()
