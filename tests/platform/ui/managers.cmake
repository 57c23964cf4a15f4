# The process manager, the combo over a view, the report manager and the previewer, on real
# SQLite tables and real PDF files (read back with poppler's tools).
tarvo_test(ui_managers_tests
  ${CMAKE_CURRENT_LIST_DIR}/process_manager_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_manager_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view_combo_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/platform/report/lsan_suppressions.cpp
)
target_link_libraries(ui_managers_tests PRIVATE platform_ui_managers)
