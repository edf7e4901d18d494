#pragma once
// The demo host's stand-in for a database error in the report's run: once injected into a
// connection, every statement over the purchase orders (the ranking, and what the summary
// page reads of the orders) fails with the given raw text, while the statements that open the
// report window (its company list among them) run as usual. So the error dialog appears when
// "Visualiza" is pressed, not when the window opens.

#include <string>

struct sqlite3;

namespace demohost {

// Replaces the connection's company permission routine, which the statements over the
// purchase orders call for every order; elsewhere it answers as the regular routine does.
void InjectFailure(sqlite3 *db, const std::string &message);

} // namespace demohost
