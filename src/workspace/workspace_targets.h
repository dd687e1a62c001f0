#pragma once

#include <memory>

namespace calimor {

class LineList;

// The action application window, as the windows that make application lines reach it.
class ApplicationTarget {
public:
    virtual ~ApplicationTarget() = default;
    // The application lines; a new line is appended with pending 1.
    virtual LineList& applicationLines() = 0;
    // Shows the window (creating it the first time) and starts its pending lines.
    virtual void showAndStartPending() = 0;
};

// The check window, as the windows that check actions reach it.
class CheckTarget {
public:
    virtual ~CheckTarget() = default;
    // Shows the window (creating it the first time) and opens a check tab that takes over
    // `lines`.
    virtual void openCheckTab(std::unique_ptr<LineList> lines) = 0;
};

}  // namespace calimor
