# scripts/models against a hub on a loopback address (scripts/tests/fake_hub.py)
# that serves tiny generated models; one test per case of
# scripts/tests/models_tests.py, so that ctest runs them side by side.
set(KR_MODELS_TEST_CASES
    test_clean_install_verifies_converts_and_fetches_only_what_is_read
    test_keep_original_keeps_the_downloaded_checkpoint
    test_a_cut_at_half_resumes_with_one_more_request
    test_an_interrupted_run_resumes_in_the_next_run
    test_a_corrupted_byte_is_refused_and_nothing_is_renamed_into_place
    test_a_corrupted_small_file_is_refused_by_its_git_blob_id
    test_no_server_says_no_network
    test_a_second_run_downloads_nothing
    test_the_models_the_user_chose_count_as_installed
    test_verify_reinstalls_a_folder_that_no_longer_matches
    test_a_pinned_digest_refuses_other_bytes
    test_plain_http_is_refused_except_on_loopback
    test_list_prints_the_known_models_with_sizes)
foreach(case IN LISTS KR_MODELS_TEST_CASES)
    string(REGEX REPLACE "^test_" "" name "${case}")
    add_test(NAME Models.${name}
             COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/scripts/tests/models_tests.py
                     ModelsTests.${case})
    set_tests_properties(Models.${name} PROPERTIES LABELS Models TIMEOUT 300
                         ENVIRONMENT "KR_FIXTURES_DIR=${KR_FIXTURES_DIR}")
endforeach()
# Every case of the file is registered above.
add_test(NAME Models.EveryCaseIsRegistered
         COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/scripts/tests/models_tests.py
                 "-DCASES=${KR_MODELS_TEST_CASES}"
                 -P ${PROJECT_SOURCE_DIR}/cmake/CheckModelsTestCases.cmake)
set_tests_properties(Models.EveryCaseIsRegistered PROPERTIES LABELS Models)
