# The server benchmark measures the store against bare SQLite and libpq calls.
target_link_libraries(${BENCH_TARGET} PRIVATE vatserver SQLite::SQLite3 PostgreSQL::PostgreSQL)
