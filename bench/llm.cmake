# Speed of the in-house language-model runtime on random-weight 4-bit models
# with the shapes of the 0.5B and 1.5B Qwen2.5 models, generated at run time.
set(BLA_VENDOR OpenBLAS)
find_package(BLAS REQUIRED)
add_executable(llm ${CMAKE_CURRENT_LIST_DIR}/llm.cpp)
target_link_libraries(llm PRIVATE KRNeural nlohmann_json::nlohmann_json ${BLAS_LIBRARIES})
# The generator writes F16 scales with the runtime's own conversion.
target_include_directories(llm PRIVATE ${PROJECT_SOURCE_DIR}/src/KRNeural/src)

# Which parts a command line runs (LlmParts.h).
if(KR_BUILD_TESTS)
    add_executable(llm_tests ${CMAKE_CURRENT_LIST_DIR}/tests/LlmPartsTests.cpp)
    target_include_directories(llm_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(llm_tests PRIVATE GTest::gtest GTest::gtest_main)
    gtest_discover_tests(llm_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS Bench)
endif()
