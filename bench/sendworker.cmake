quillon_add_bench(bench_sendworker SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SendWorkerBench.cpp LIBS quillon_model gateway_sim)
