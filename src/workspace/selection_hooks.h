#pragma once

#include <QString>
#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace calimor {

class LineList;

// A computer whose logged-on users are wanted for an application (the job of type 9): the
// row's action, the user kinds and the wanted value travel with it.
struct LoggedUsersRequest {
    QString computer;
    QString users;  // user kinds, e.g. "164,230"
    QString wantedValue;
    int actionId = 0;
    int titleId = 0;
    int descriptionId = 0;
};

// What the selected-actions window and its tabs reach outside the workspace: the application
// and check windows, the job that resolves logged-on users and the computer selection. The
// main window fills them in; a hook left empty makes its command do nothing.
struct SelectionHooks {
    // The application window's lines (new lines are appended with pending 1), and the window
    // shown (created the first time) with its pending lines started.
    std::function<LineList*()> applicationLines;
    std::function<void()> showApplicationWindow;

    // The check window shown (created the first time), opening a check tab that takes over
    // the lines.
    std::function<void(std::unique_ptr<LineList>)> openCheckTab;

    // Resolves the users logged on to the request's computer that belong to its groups, and
    // calls `reply` on the user-interface thread with their names joined by "," (or a single
    // text such as "No open session"). `context` going away cancels the reply.
    std::function<void(const LoggedUsersRequest& request, QObject* context,
                       std::function<void(const QString& names)> reply)>
        resolveLoggedUsers;

    // The computer selection dialog for one action: the list chosen with OK, or empty.
    std::function<QString(QWidget* parent, const QString& computers, const QString& actionTitle,
                          const QString& actionOsText)>
        editComputers;
    // A computer list file chosen and read: its computers joined by ",", or empty.
    std::function<QString(QWidget* parent)> loadComputerList;
    // The default computers of the Computers tab, joined by ",".
    std::function<QString()> defaultComputers;
};

}  // namespace calimor
