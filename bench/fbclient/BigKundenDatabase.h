#pragma once
// The benchmarks' big customer database: the demo schema of db/ with KUNDEN filled
// by DEMO_FILL_KUNDEN (primary key KDNR, a descending index on KDNR, ascending and
// descending indexes on NAME, KDNR). Built once and kept between runs.
//
// Other bench folders link zadu_benchdb and call EnsureBigKundenDatabase() in their
// main or their first benchmark; building a million rows takes a while the first
// time, later runs find the file.

#include <QString>

inline constexpr int BigKundenRows = 1000000;

// Where the database of `rows` customers is kept: the directory in the environment
// variable ZADU_BENCH_DATA when set, else bench-data in the build directory.
QString BigKundenDatabasePath(int rows = BigKundenRows);

// Builds the database when it is missing (under a temporary name, renamed when
// complete, so an interrupted build is never taken for a finished one) and returns
// its path. Throws EDatabaseError.
QString EnsureBigKundenDatabase(int rows = BigKundenRows);
// The same before the benchmarks run: prints the path, or the error and false.
bool PrepareBigKundenDatabase();

namespace fb {
class Database;
}
// One connection to the big database as SYSDBA for the whole program, connected at
// first use (a program disconnects it in its finish step).
fb::Database& BigKundenConnection();
