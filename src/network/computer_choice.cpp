/*
 * Gives other windows a computer list as text, either from the selection dialog or from a .sta
 * file. chooseComputers runs CSelOrdi modally and hands back its list only after OK.
 * loadComputerListFile reads the chosen file with readStaForTab and, when the file held too many
 * names, shows the message built by staFileCutText.
 */
#include "network/computer_choice.h"

#include <QDir>

#include "platform/computer_list.h"
#include "network/sel_ordi.h"
#include "resources/main_strings.h"
#include "workspace/file_dialogs.h"
#include "workspace/messages.h"

namespace calimor {
namespace {

constexpr int kFileCut = 10601;  // "The file %s holds more than %d computers: ..."

}  // namespace

std::optional<QString> chooseComputers(platform::Platform& platform, engine::JobQueue& jobs,
                                       const std::string& configFolder,
                                       QWidget* parent, const QString& computers,
                                       const QString& actionTitle, const QString& actionOsList,
                                       bool saveDefault) {
    CSelOrdi dialog(platform, jobs, configFolder, computers, actionTitle, actionOsList, parent, saveDefault);
    // Cancel and an OK that leaves an empty list both give nullopt, so a caller never receives an
    // empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.computerList().isEmpty()) return std::nullopt;
    return dialog.computerList();
}

QString loadComputerListFile(QWidget* parent) {
    FileDialogs::Request request;
    request.caption = QString::fromStdString(mainString(302));  // "Load the selection of computers"
    request.filter = QStringLiteral("STA (*.sta *.STA);;All files (*)");
    request.defaultSuffix = QStringLiteral("STA");
    const QString path = FileDialogs::openFileName(parent, request).trimmed();
    if (path.isEmpty()) return {};
    std::string list;
    bool cut = false;
    if (!readStaForTab(path.toStdString(), &list, &cut)) return {};
    // A cut file still gives the names that were read: the error is shown and the partial list is
    // returned.
    if (cut) Messages::error(parent, staFileCutText(path));
    return QString::fromStdString(list);
}

QString staFileCutText(const QString& path) {
    return QString::fromStdString(mainString(kFileCut))
        .replace("%s", QDir::toNativeSeparators(path))
        .replace("%d", QString::number(kMaxStaNames));
}

}  // namespace calimor
