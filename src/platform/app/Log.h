#pragma once
// The module's log: messages for whoever runs the host, not for the user. They go through
// Qt's message handling under the category "curvaabc" (standard error, unless the process
// installed a message handler of its own).

#include <QLoggingCategory>

namespace app {
Q_DECLARE_LOGGING_CATEGORY(lcModulo)
} // namespace app
