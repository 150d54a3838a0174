add_executable(bench_modem ${CMAKE_CURRENT_SOURCE_DIR}/ModemBench.cpp)
target_link_libraries(bench_modem PRIVATE quillon_model fake_phone)
