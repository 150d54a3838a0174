quillon_add_bench(bench_queuepage SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/QueuePageBench.cpp
  LIBS quillon_gui gateway_sim)
