quillon_add_bench(bench_phonebook SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PhoneBookBench.cpp LIBS quillon_model)
