#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "workspace/browser_window.h"  // LoggedUsersRequest

class QObject;
class QWidget;

namespace calimor {

class ApplicationTarget;
class CheckTarget;

// What the selected-actions window and its tabs reach outside the workspace: the application
// and check windows, the job that resolves logged-on users and the computer selection. The
// main window fills them in; a hook left empty makes its command do nothing.
struct SelectionHooks {
    ApplicationTarget* application = nullptr;
    CheckTarget* check = nullptr;

    // Resolves the users logged on to the request's computer that belong to its groups, and
    // calls `reply` on the user-interface thread with their names joined by "," (or a single
    // text such as "No open session"). `context` going away cancels the reply.
    std::function<void(const LoggedUsersRequest& request, QObject* context,
                       std::function<void(const QString& names)> reply)>
        resolveLoggedUsers;

    // The computer selection dialog for one action: the list chosen, or nothing on Cancel.
    std::function<std::optional<QString>(QWidget* parent, const QString& computers,
                                         const QString& actionTitle,
                                         const QString& actionOsText)>
        editComputers;
    // A computer list file chosen and read: its computers joined by ",", or empty.
    std::function<QString(QWidget* parent)> loadComputerList;
    // The default computers of the Computers tab, joined by ",".
    std::function<QString()> defaultComputers;
};

}  // namespace calimor
