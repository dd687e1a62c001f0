#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPoint;
class QPushButton;
class QRadioButton;

namespace calimor {

class ListFiller;
class WaitCursor;
class WorkerCalls;

namespace engine {
class JobQueue;
}

namespace platform {
class Platform;
}

// "Selection of servers and workstations": the modal dialog in which a computer list is built
// by typing names, by expanding a range of IPv4 addresses, or by picking computers of a domain
// (browse list and the domain controller's computer accounts), optionally filtered by the
// operating systems an action supports.
//
// Controls carry object names after their numbers ("edit6023", "button1009", "list1004" ...),
// OK and Cancel are the standard buttons of the dialog's button box.
//
// The domains and a domain's computers are read on workers of the job queue, with the wait
// cursor shown meanwhile; the dialog keeps painting and answering. Only the newest reading of
// the computers fills the list.
class CSelOrdi : public QDialog {
    Q_OBJECT
public:
    // `computerList` is the list to start from (upper-cased here); `actionTitle` and
    // `actionOsList` name the action the computers are chosen for (both empty when the dialog
    // edits the default list); with `saveDefault`, OK also writes the result to the default
    // computer list file of `configFolder`.
    CSelOrdi(platform::Platform& platform, engine::JobQueue& jobs, std::string configFolder,
             const QString& computerList,
             const QString& actionTitle, const QString& actionOsList, QWidget* parent = nullptr,
             bool saveDefault = false);
    ~CSelOrdi() override;

    // After OK: the chosen computers joined by ",", and the first of them.
    const QString& computerList() const { return computerList_; }
    const QString& firstComputer() const { return firstComputer_; }

    bool saveDefault() const { return saveDefault_; }
    void setSaveDefault(bool save) { saveDefault_ = save; }

    // The entries of the two lists, in list order.
    QStringList selectedComputers() const;
    QStringList availableComputers() const;
    // Readings of the network whose reply has not come yet.
    int pendingCalls() const;

    // Pictures of the lists' entries (the item data under Qt::UserRole): a computer of the
    // browse list, and an account of the domain controller.
    static constexpr int kBrowsePicture = 4;
    static constexpr int kAccountPicture = 5;

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    struct DomainComputers;
    void fillDomains();
    void showDomains(const std::vector<std::string>& domains, const std::string& primary);
    void fillAvailable();
    void showAvailable(const DomainComputers& read);
    void showControllerAccounts(const DomainComputers& read, const std::string& excluded);
    void startWaiting();
    void updateRadios();
    void updateMoveButtons();

    void addName();
    void addRange();
    bool addingRange() const;
    void setAddingRange(bool adding);
    void moveToSelected(bool firstOnly);
    void removeFromSelected();
    void loadList();
    void saveList();
    void availableMenu(const QPoint& pos);
    void selectedMenu(const QPoint& pos);

    QListWidgetItem* addEntry(QListWidget* list, const QString& name, int picture);
    bool isSelected(const QString& name) const;
    std::vector<std::string> selectedNames() const;

    platform::Platform& platform_;
    WorkerCalls* calls_ = nullptr;
    std::unique_ptr<WaitCursor> wait_;
    // The number of the newest reading of the available computers: older replies are dropped.
    int availableReading_ = 0;
    std::string configFolder_;
    QString computerList_;
    QString firstComputer_;
    QString actionTitle_;
    QString actionOsList_;
    bool saveDefault_;

    QRadioButton* namesRadio_ = nullptr;
    QRadioButton* rangeRadio_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QPushButton* addNameButton_ = nullptr;
    QLineEdit* rangeStart_ = nullptr;
    QLineEdit* rangeEnd_ = nullptr;
    QPushButton* addRangeButton_ = nullptr;
    QListWidget* selected_ = nullptr;
    QComboBox* domains_ = nullptr;
    QListWidget* available_ = nullptr;
    QPushButton* moveButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QCheckBox* osFilter_ = nullptr;
    QLabel* information_ = nullptr;
    QPushButton* okButton_ = nullptr;
    // The range being added to the selected list, if any.
    ListFiller* rangeFiller_ = nullptr;
};

}  // namespace calimor
