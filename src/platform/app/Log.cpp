#include "Log.h"

namespace app {
Q_LOGGING_CATEGORY(lcModulo, "curvaabc")
} // namespace app
