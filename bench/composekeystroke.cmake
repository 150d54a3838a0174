quillon_add_bench(bench_composekeystroke SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ComposeKeystrokeBench.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/QtBenchMain.cpp
  LIBS quillon_gui)
