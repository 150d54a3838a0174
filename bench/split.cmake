quillon_add_bench(bench_split SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SplitBench.cpp LIBS quillon_model)
