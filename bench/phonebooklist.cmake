quillon_add_bench(bench_phonebooklist SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PhoneBookListBench.cpp LIBS quillon_model)
