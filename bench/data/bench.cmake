# The filter benchmark runs the same query on SQLite as its baseline.
target_link_libraries(${BENCH_TARGET} PRIVATE SQLite::SQLite3 pugixml::pugixml)
