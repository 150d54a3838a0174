quillon_add_bench(bench_queuepage SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/QueuePageBench.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/QtBenchMain.cpp
  LIBS quillon_gui gateway_sim)
