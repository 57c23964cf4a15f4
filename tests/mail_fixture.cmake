# The private mail server of the tests (tests/platform/mail/mail_fixture.sh): one fixture for
# the whole test run, and a function that registers a test executable's cases against it.
set(TARVO_MAIL_STATE ${CMAKE_BINARY_DIR}/mail-fixture.state)
set(TARVO_MAIL_DIR ${PROJECT_SOURCE_DIR}/tests/platform/mail)
add_test(NAME mail_server_start
  COMMAND bash ${TARVO_MAIL_DIR}/mail_fixture.sh start ${TARVO_MAIL_STATE})
add_test(NAME mail_server_stop
  COMMAND bash ${TARVO_MAIL_DIR}/mail_fixture.sh stop ${TARVO_MAIL_STATE})
set_tests_properties(mail_server_start PROPERTIES FIXTURES_SETUP mail_server TIMEOUT 60)
set_tests_properties(mail_server_stop PROPERTIES FIXTURES_CLEANUP mail_server TIMEOUT 60)

# Registers the cases of `target` whose names match `filter` (gtest filter) against the mail
# server: they wait for the fixture and take the mailbox's lock.
function(tarvo_mail_cases target filter)
  target_compile_definitions(${target} PRIVATE TARVO_MAIL_READER="${TARVO_MAIL_DIR}/read_maildir.py")
  gtest_discover_tests(${target} TEST_FILTER "${filter}" TEST_LIST ${target}_mail_cases
    DISCOVERY_TIMEOUT 60
    PROPERTIES FIXTURES_REQUIRED mail_server RESOURCE_LOCK mail_mailbox
      ENVIRONMENT "TARVO_MAIL_STATE=${TARVO_MAIL_STATE};TARVO_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
endfunction()
