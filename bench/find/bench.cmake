# The find pass lives in the module library (framework).
target_link_libraries(${BENCH_TARGET} PRIVATE kySwhs_Zzsjsfapz)
