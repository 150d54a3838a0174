quillon_add_bench(bench_composekeystroke SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ComposeKeystrokeBench.cpp
  LIBS quillon_gui)
