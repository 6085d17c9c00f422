# The scheme window lives in the module library; the store comes from the server library.
target_link_libraries(${BENCH_TARGET} PRIVATE kySwhs_Zzsjsfapz vatserver)
