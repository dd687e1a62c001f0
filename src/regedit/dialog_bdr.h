#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <string>

#include "regedit/computer_list_box.h"
#include "regedit/editor_context.h"

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace calimor::platform {
class Platform;
}

namespace calimor::regedit {

class CLogBdr;
class RegistrySession;
class RegistryWorker;

// The registry editor window: one computer's registry as a tree of keys and values, read a key
// at a time on the worker, with the commands that change it.
class CDialogBdr : public QDialog {
    Q_OBJECT
public:
    // Command numbers (the actions' object names are "command<N>").
    enum Command {
        Quit = 32808,
        Refresh = 32806,
        AddKey = 32776,
        AddValue = 32780,
        Edit = 32781,
        Search = 32784,
        Replace = 32814,
        Delete = 32805,
        ExportBranch = 32812,
        ImportBranch = 32810,
        ExportText = 32900,
        ImportText = 32901,
    };
    // Pictures of the tree's items (the item's ItemKind).
    enum ItemKind { Placeholder = 0, TextValue = 1, HexValue = 2, Key = 6 };
    static constexpr int KindRole = Qt::UserRole + 1;
    static constexpr int NameRole = Qt::UserRole;  // a value's name ("" for the default)

    // `computer` empty for the local computer; `keyPath` empty to show the roots.
    CDialogBdr(platform::Platform& platform, const QString& computer, const QString& keyPath,
               const QString& appFolder, QWidget* parent = nullptr);
    ~CDialogBdr() override;

    QTreeWidget* tree() const { return tree_; }
    QAction* command(int id) const;
    bool isLocal() const;
    const QString& branchPrefix() const { return prefix_; }
    RegistryWorker& worker() { return *worker_; }

    // The registry path of a key item (behind the branch prefix).
    QString keyPathOf(QTreeWidgetItem* item) const;
    static bool isKey(const QTreeWidgetItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildCommands();
    void fillRoots(const QString& initialPath);
    QTreeWidgetItem* addKeyItem(QTreeWidgetItem* parent, const QString& name);
    void expanded(QTreeWidgetItem* item);
    void readInto(QTreeWidgetItem* item);
    void selectionChanged();
    QTreeWidgetItem* currentKey();
    // The computer selection of the search and replace windows' Select button.
    ComputerListBox::Chooser computerChooser();

    void refresh();
    void rereadIfExpanded(QTreeWidgetItem* key);
    void addKey();
    void addValue();
    void editValue();
    void deleteItem();
    void openReplace();
    void rereadAndSelect(QTreeWidgetItem* keyItem, const QString& valueName);
    void showContextMenu(const QPoint& pos);
    void openSearch();
    // Branch files (dialog_bdr_files.cpp).
    QString branchTargetPath();
    void exportBranch();
    void importBranch();
    void exportText();
    void importText();
    void logKeyLine(const QString& key, int access, int result);

    std::unique_ptr<RegistrySession> session_;
    std::unique_ptr<RegistryWorker> worker_;
    std::unique_ptr<CLogBdr> log_;
    EditorContext context_;
    QString computerName_;  // "LOCAL" for the local computer
    std::string hostName_;  // the computer the editor runs on
    QString appFolder_;
    platform::Platform* platform_ = nullptr;
    QString prefix_;
    QTreeWidget* tree_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    int typeChoice_ = 4;  // REG_SZ
};

}  // namespace calimor::regedit
