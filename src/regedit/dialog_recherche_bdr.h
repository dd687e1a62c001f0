#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <string>

#include "regedit/computer_list_box.h"
#include "regedit/editor_context.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeView;

namespace calimor::platform {
class Registry;
}

namespace calimor::regedit {

class RegistryWalk;
class RegistryWorker;
class SortHeader;
class WalkResultModel;

// The search window: a text looked for in key names, value names and value data on every
// computer of a list, below a key or in every root. The walk runs on workers; the window keeps
// painting and its Stop button answers. Found values open in the value dialog; the list is
// saved as a CSV file.
class CDialogRechercheBdr : public QDialog {
    Q_OBJECT
public:
    // `editor` gives the operation log (for Modify); `computer` and `keyPath` are the editor's.
    CDialogRechercheBdr(platform::Registry& registry, std::string hostName, const EditorContext& editor,
                        const QString& computer, const QString& keyPath, const QString& appFolder,
                        QWidget* parent = nullptr);
    ~CDialogRechercheBdr() override;

    bool running() const { return running_; }
    WalkResultModel* results() const { return model_; }
    QTreeView* resultList() const { return list_; }
    RegistryWalk& walk() const { return *walk_; }

    // The file the Save button proposes for a date: "<appFolder>/Files/search_<y><m><d>.csv".
    static QString proposedFileName(const QString& appFolder, const QDate& utcDate);

    // The computer selection opened by Select; without it the button stays disabled.
    void setComputerChooser(ComputerListBox::Chooser chooser);

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void searchPressed();
    void startSearch();
    void searchEnded();
    void setControlsEnabled(bool enabled);
    void updateModify();
    void modify();
    void save();
    void browseKey();
    void sortClicked(int column);

    platform::Registry& registry_;
    std::string hostName_;
    EditorContext editor_;
    QString appFolder_;
    std::unique_ptr<RegistryWorker> worker_;
    RegistryWalk* walk_;
    WalkResultModel* model_;

    ComputerListBox* computers_;
    QPushButton* select_;
    ComputerListBox::Chooser chooser_;
    QLineEdit* searchIn_;
    QToolButton* browse_;
    QLineEdit* text_;
    QCheckBox* keys_;
    QCheckBox* values_;
    QCheckBox* data_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QPushButton* search_;
    QPushButton* cancel_;
    QTreeView* list_;
    SortHeader* header_;
    QPushButton* modify_;
    QPushButton* save_;

    bool running_ = false;
    bool waitCursor_ = false;
    bool ascending_[4] = {true, true, true, true};
    int lastSorted_ = 0;
};

}  // namespace calimor::regedit
