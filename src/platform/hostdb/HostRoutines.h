#pragma once
// The host's stored routines and Oracle's built-in functions as SQLite application functions.
// Internal to the hostdb library.

#include <string>
#include <vector>

struct sqlite3;

namespace hostdb::detail {

// Dotted names of the host routines, as statements spell them.
const std::vector<std::string> &RoutineNames();

// Registers the functions on the handle (the window-rights routine only where the host
// database has its table; the error wording is ErrorRoutines'). Each registration brings its
// own cache of what the routines read; the session state itself lives in the connection's
// TEMP table.
void RegisterRoutines(sqlite3 *db);

// Finalises the statements the routines keep prepared on the handle, so that it can close;
// a routine that runs afterwards prepares them again.
void ReleaseRoutines(sqlite3 *db);

// The TEMP tables (session state, DUAL) that the routines and statements need.
void CreateSessionTables(sqlite3 *db);

} // namespace hostdb::detail
