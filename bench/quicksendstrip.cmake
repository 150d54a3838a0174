quillon_add_bench(bench_quicksendstrip SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/QuickSendStripBench.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/QtBenchMain.cpp
  LIBS quillon_gui)
