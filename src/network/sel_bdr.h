#pragma once

#include <QDialog>
#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace calimor {

class WorkerCalls;
struct WorkspaceContext;
namespace engine {
class JobQueue;
}
namespace platform {
class Registry;
}

// The registry key browser: a tree of the registry's keys, opened key by key, in which the
// user picks one; "Select" gives its path. Sub-keys are read on workers of the job queue, so
// the window keeps painting while a slow computer answers; the hourglass shows meanwhile.
class CSelBDR : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxLoaded = 500;
    static constexpr int kKeyPicture = 11;

    // `computer` empty: the registry of this computer through its predefined roots.
    CSelBDR(platform::Registry& registry, engine::JobQueue& queue, const QString& computer,
            const QString& caption, QWidget* parent = nullptr);
    ~CSelBDR() override;

    QString resultPath() const { return result_; }
    QTreeWidget* tree() const { return tree_; }
    QLineEdit* pathText() const { return path_; }
    QPushButton* selectButton() const { return select_; }
    // Keys whose sub-keys were read and are remembered, and reads asked for so far.
    int loadedCount() const { return static_cast<int>(loaded_.size()); }
    int readsStarted() const { return readsStarted_; }
    bool reading() const;

    // The path of an item: its text and its ancestors' joined with "\".
    static QString keyPath(const QTreeWidgetItem* item);

private:
    void expand(QTreeWidgetItem* item);
    void removeChildren(QTreeWidgetItem* item);
    void showSubKeys(const QString& path, const std::vector<std::string>& names, bool cut);
    QTreeWidgetItem* itemOfPath(const QString& path) const;
    QTreeWidgetItem* addKey(QTreeWidgetItem* parent, const QString& name);
    void selectionChanged();
    void choose();

    platform::Registry& registry_;
    std::string computer_;
    WorkerCalls* calls_;
    QTreeWidget* tree_;
    QLineEdit* path_;
    QPushButton* select_;
    QPushButton* close_;
    std::vector<const QTreeWidgetItem*> loaded_;
    int readsStarted_ = 0;
    bool waitCursor_ = false;
    QString result_;
};

// The message of a key whose sub-keys were not all listed: `shown` of them are.
QString subKeysCutText(const QString& keyPath, std::size_t shown);

// Runs the key browser on this computer with the caption "Registry on [name]": the chosen key
// path, or nothing on Close. Without a network or job queue there is nothing to browse.
std::optional<QString> browseRegistryKey(const WorkspaceContext& context, QWidget* parent);

}  // namespace calimor
