#pragma once

#include <QDialog>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "regedit/dialog_anchors.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QRadioButton;

namespace calimor::platform {
class Platform;
struct ServerInfo101;
}  // namespace calimor::platform

namespace calimor::regedit {

class NetworkReader;

// The computer list of the editor's search and replace windows: a modal dialog in which the
// list is built by typing names, by expanding a range of IPv4 addresses, by picking computers
// of a domain (its browse list, else the server of its domain file, else its controller), or
// by loading a .sta file; the list can be saved to a .sta file.
//
// The domains and a domain's computers are read on threads of their own under the wait
// cursor: the dialog keeps painting and answering, and only the newest reading fills the
// available list. A range goes into the selected list a block at a time.
//
// Controls are named after their numbers: "radio1021", "edit1005", "radio1022",
// "address1171", "address1172", "button1009", "list1006", "combo1007", "list1004",
// "button1008", "button1011", "button1010", "button1015", "button1" (OK), "button2" (Cancel).
class CDialogSelOrdiBdr : public QDialog {
    Q_OBJECT
public:
    // Pictures of the available computers (item data under Qt::UserRole).
    static constexpr int kComputerPicture = 0;
    static constexpr int kControllerPicture = 14;
    // Context menu commands.
    static constexpr int kRemoveCommand = 32856;
    static constexpr int kAddCommand = 32857;

    // `computerList` is the list to start from, names joined by ","; `appFolder` is the
    // application folder whose Config folder holds the domain files.
    CDialogSelOrdiBdr(platform::Platform& platform, const QString& appFolder, const QString& computerList,
                      QWidget* parent = nullptr);
    ~CDialogSelOrdiBdr() override;

    // The list it came with; after OK, the chosen computers joined by ",".
    const QString& computerList() const { return computerList_; }

    // The entries of the two lists, in list order.
    QStringList selectedComputers() const;
    QStringList availableComputers() const;
    // Readings of the network whose reply has not come yet, and whether a range or a file is
    // still going into the selected list.
    int pendingReadings() const;
    bool filling() const { return filler_ != nullptr; }

public slots:
    void accept() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct DomainComputers;
    class Filler;

    void buildControls();
    void setNameMode(bool names);
    void updateMoveButtons();
    void startWaiting();
    void stopWaiting();

    void fillDomains();
    void showDomains(std::vector<std::string> domains);
    void fillAvailable();
    void showAvailable(const DomainComputers& read);

    void add();
    void addName();
    void addRange();
    void moveToSelected(bool firstOnly);
    void removeFromSelected();
    void loadList();
    void saveList();
    void buildMenus();
    void showMenu(QListWidget* list, QMenu* menu, const QPoint& pos);

    // Appends names to the selected list a block at a time; `done` runs after the last.
    void fillSelected(std::vector<std::string> names, std::function<void()> done);
    void setFilling(bool on);
    void appendSelected(const QString& name);
    void showSaveButton();
    bool selectedHolds(const QString& name) const;
    QSet<QString> selectedKeys() const;

    platform::Platform& platform_;
    std::string appFolder_;
    QString computerList_;
    NetworkReader* reader_ = nullptr;
    bool waiting_ = false;
    bool closed_ = false;
    int availableReading_ = 0;  // the newest reading of the available list
    std::unique_ptr<Filler> filler_;
    DialogAnchors anchors_;

    QRadioButton* nameRadio_ = nullptr;
    QRadioButton* rangeRadio_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* rangeStart_ = nullptr;
    QLineEdit* rangeEnd_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QLabel* selectedLabel_ = nullptr;
    QListWidget* selected_ = nullptr;
    QComboBox* domains_ = nullptr;
    QListWidget* available_ = nullptr;
    QPushButton* moveButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QMenu* removeMenu_ = nullptr;
    QMenu* addMenu_ = nullptr;
};

}  // namespace calimor::regedit
