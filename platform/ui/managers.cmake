# The managers that work on data and reports: the process manager, the drop-down combo over a
# view, the report manager and the report previewer. A library of their own, so that the
# window runtime itself needs neither the data layer nor the report engine.
add_library(platform_ui_managers STATIC
  ${CMAKE_CURRENT_LIST_DIR}/process_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_previewer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view_combo.cpp
)
target_link_libraries(platform_ui_managers PUBLIC platform_ui platform_data platform_report)
