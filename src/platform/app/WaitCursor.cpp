#include "WaitCursor.h"

#include <QApplication>

namespace app {

TWaitCursor::TWaitCursor()
{
    if (qApp) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_set = true;
    }
}

TWaitCursor::~TWaitCursor()
{
    if (m_set && qApp)
        QApplication::restoreOverrideCursor();
}

} // namespace app
