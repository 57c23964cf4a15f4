# The office of the tests (tests/support/office_fixture.sh): one headless LibreOffice for the
# whole run, and a function that registers a test executable's cases against it.
set(TARVO_OFFICE_STATE ${CMAKE_BINARY_DIR}/office-fixture.state)
add_test(NAME office_start
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/office_fixture.sh start ${TARVO_OFFICE_STATE})
add_test(NAME office_stop
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/office_fixture.sh stop ${TARVO_OFFICE_STATE})
set_tests_properties(office_start PROPERTIES FIXTURES_SETUP office TIMEOUT 90)
set_tests_properties(office_stop PROPERTIES FIXTURES_CLEANUP office TIMEOUT 60)

# Registers the cases of `target` whose names match `filter` (gtest filter) against that office;
# they find it through TARVO_OFFICE_STATE.
function(tarvo_office_cases target filter)
  gtest_discover_tests(${target} TEST_FILTER "${filter}" TEST_LIST ${target}_office_cases
    DISCOVERY_TIMEOUT 60
    PROPERTIES FIXTURES_REQUIRED office TIMEOUT 300
      ENVIRONMENT "TARVO_OFFICE_STATE=${TARVO_OFFICE_STATE};TARVO_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
endfunction()
