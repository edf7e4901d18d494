#pragma once
// The hourglass cursor for the length of a step: set on construction, taken back on
// destruction, so the cursor comes back also when the step fails. Nested steps keep the
// hourglass until the outermost one ends.

namespace app {

class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;

private:
    bool m_set = false;
};

} // namespace app
