#pragma once
// The supplier ABC curve without the window: runs the report's ranking statement on a host
// database with explicit parameters, prints a summary per class and can write the rows as CSV.

#include <QStringList>
#include <QTextStream>

#include <functional>

namespace curvaabc {

// args without the program name. Returns the exit status: 0 done, 1 the database or the
// output failed, 2 bad input (nothing is read or written then).
//
// succeeded, when given, is called once a ranking or an orders run on a host database has
// delivered its outputs and said all it says, before what the run holds (its rows, its
// laid-out report, its connections) is taken apart: a program that ends there may end at once,
// without freeing what the system takes back with the process. A run on a server (--odbc) is
// taken apart as before, so that its connection ends as the server expects.
int Run(const QStringList &args, QTextStream &out, QTextStream &err, const std::function<void()> &succeeded = {});

// Shows a report archive in the preview window until it is closed (needs a QApplication).
// Returns 0, or 2 with a message on err for a file that cannot be opened as an archive.
int ViewArchive(const QString &fileName, QTextStream &err);

} // namespace curvaabc
