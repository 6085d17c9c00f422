# The list frame lives in the module library.
target_link_libraries(${BENCH_TARGET} PRIVATE kySwhs_Zzsjsfapz)
