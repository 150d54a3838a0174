quillon_add_bench(bench_queue SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/QueueBench.cpp LIBS quillon_model)
