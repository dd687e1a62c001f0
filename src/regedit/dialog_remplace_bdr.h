#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

#include "regedit/computer_list_box.h"
#include "regedit/editor_context.h"
#include "regedit/key_replacer.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace calimor::platform {
class Registry;
}

namespace calimor::regedit {

class RegistryWalk;
class ReplaceJournal;
class SharedLog;
struct WalkRow;

// Replaces a text in value data and value names below one key path (or in every root) of each
// computer of a list. The walk runs on workers; the window keeps painting and answering, and
// its button stops the walk.
class CDialogRemplaceBdr : public QDialog {
    Q_OBJECT
public:
    // `computer` and `keyPath` are the editor's: its computer name ("LOCAL" for the local one)
    // and the path of the key of its current item.
    // `hostName` is the name of the computer the editor runs on.
    CDialogRemplaceBdr(platform::Registry& registry, const std::string& hostName, const QString& appFolder,
                       const QString& computer, const QString& keyPath, QWidget* parent = nullptr);
    ~CDialogRemplaceBdr() override;

    bool running() const { return running_; }
    // Workers still busy (after a stop, until they have returned).
    bool walking() const;
    // The journal file of the name changes.
    QString journalPath() const;

    // The computer selection opened by Select; without it the button stays disabled.
    void setComputerChooser(ComputerListBox::Chooser chooser);

    void reject() override;

signals:
    // The walk has ended (finished or stopped) and the window is ready again.
    void walkEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void replacePressed();
    void askStop();
    void setRunning(bool running);
    void startWalk(const ReplaceOptions& options, const QString& searchIn);
    void walkDone();
    void addRows(const std::vector<WalkRow>& rows);
    void selectionChanged();
    void modify();
    void selectComputers();
    void browseKey();

    platform::Registry& registry_;
    QString appFolder_;
    QString localName_;
    std::unique_ptr<CLogBdr> log_;
    std::unique_ptr<ReplaceJournal> journal_;
    std::unique_ptr<SharedLog> sharedLog_;
    std::unique_ptr<RegistryWalk> walk_;
    bool running_ = false;
    bool closeWhenDone_ = false;

    ComputerListBox* computers_;
    QPushButton* selectButton_;
    ComputerListBox::Chooser chooser_;
    QLineEdit* searchIn_;
    QToolButton* browseButton_;
    QLineEdit* find_;
    QLineEdit* replacement_;
    QCheckBox* values_;
    QCheckBox* data_;
    QCheckBox* wholeWord_;
    QCheckBox* matchCase_;
    QCheckBox* confirm_;
    QPushButton* replaceButton_;
    QPushButton* cancelButton_;
    QTreeWidget* results_;
    QPushButton* modifyButton_;
};

}  // namespace calimor::regedit
