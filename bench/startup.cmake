# Start-up measurement (bench/startup.py): the data generator and the bare-window anchor.
add_executable(bench_startup_data ${CMAKE_CURRENT_SOURCE_DIR}/StartupData.cpp)
target_link_libraries(bench_startup_data PRIVATE quillon_model)
add_executable(bench_bare_window ${CMAKE_CURRENT_SOURCE_DIR}/BareWindow.cpp)
target_link_libraries(bench_bare_window PRIVATE Qt6::Widgets)
