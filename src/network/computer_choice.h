#pragma once

// The two ways other windows get a computer list from the user: the selection dialog, and a
// computer list file chosen in an open-file dialog. They fit the browser's and the selection
// tabs' "Computers" commands (Edit and Load).

#include <QString>
#include <optional>
#include <string>

class QWidget;

namespace calimor {

namespace engine {
class JobQueue;
}

namespace platform {
class Platform;
}

// Runs the selection dialog modally from `computers` for the action with this title and OS
// text (both empty for the default list); the dialog reads the network on workers of `jobs`.
// The chosen list after OK; nothing after Cancel or
// when OK gave an empty list. With `saveDefault`, OK also rewrites the default list file of
// `configFolder`.
std::optional<QString> chooseComputers(platform::Platform& platform, engine::JobQueue& jobs,
                                       const std::string& configFolder,
                                       QWidget* parent, const QString& computers,
                                       const QString& actionTitle, const QString& actionOsList,
                                       bool saveDefault = false);

// Asks for a computer list file (.sta) and reads it with the "Computers" tab's reader: the
// computer list it gives, or empty when no file was chosen, it cannot be read or holds no name.
QString loadComputerListFile(QWidget* parent);

// The message for a computer list file at `path` that held more names than its reader takes.
QString staFileCutText(const QString& path);

}  // namespace calimor
