#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <string>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace calimor::platform {
class Registry;
}

namespace calimor::regedit {

class RegistryWorker;

// The key browser of the search and replace windows: the keys of one computer as a tree,
// each key read when it is first opened (on a worker, the window painting under the wait
// cursor), sub-keys in the order the registry gives them. Select gives the chosen key's path.
class CDialogParcourirBdr : public QDialog {
    Q_OBJECT
public:
    // `computer` as the windows hold it: empty, "LOCAL" or this computer's name are this
    // computer, which shows five roots; another computer shows HKEY_LOCAL_MACHINE and
    // HKEY_USERS.
    CDialogParcourirBdr(platform::Registry& registry, const std::string& hostName, const QString& computer,
                        const QString& title, QWidget* parent = nullptr);
    ~CDialogParcourirBdr() override;

    QString selectedPath() const { return selected_; }
    QTreeWidget* tree() const { return tree_; }

    // The path of an item: the texts from the root down joined with "\".
    static QString pathOf(const QTreeWidgetItem* item);

private:
    QTreeWidgetItem* addKey(QTreeWidgetItem* parent, const QString& name);
    void expanded(QTreeWidgetItem* item);
    void choose();

    platform::Registry& registry_;
    std::string computer_;  // empty for this computer
    std::unique_ptr<RegistryWorker> worker_;
    QTreeWidget* tree_;
    QLabel* path_;
    QPushButton* select_;
    QString selected_;
};

}  // namespace calimor::regedit
