#pragma once
// The supplier ABC curve without the window: runs the report's ranking statement on a host
// database with explicit parameters, prints a summary per class and can write the rows as CSV.

#include <QStringList>
#include <QTextStream>

namespace curvaabc {

// args without the program name. Returns the exit status: 0 done, 1 the database or the
// output failed, 2 bad input (nothing is read or written then).
int Run(const QStringList &args, QTextStream &out, QTextStream &err);

// Shows a report archive in the preview window until it is closed (needs a QApplication).
// Returns 0, or 2 with a message on err for a file that cannot be opened as an archive.
int ViewArchive(const QString &fileName, QTextStream &err);

} // namespace curvaabc
