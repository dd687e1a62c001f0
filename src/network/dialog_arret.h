#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "network/boot_file.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace calimor {

class WaitCursor;
class WorkerCalls;
struct WorkspaceContext;

// "STOP": stops or restarts computers through the remote shutdown service, with a message, a
// delay, the force and restart choices, a countdown that can be interrupted; for a single
// computer it also edits the boot menu file BOOT.INI of its system drive (delay, default
// system, list of systems).
//
// Opened with one computer name (single mode) or a computer list of two or more names (list
// mode, shutdown only). Every call to a computer runs on a worker of the program's job queue;
// the dialog shows the wait cursor meanwhile and goes on answering.
//
// Controls carry object names after their numbers: "group6070" (Boot) with "combo6028",
// "edit1131", "button7" Add, "button5" Delete, "button4" Save, "button6" Modify, "button8"
// Last config.; "group6071" (Shutdown system) with "edit6023" message, "edit6024" delay,
// "check6043" force, "check6044" reboot, "text6072" status, "combo6031" computers,
// "button6021" change the computers, "button1108" Shutdown, "button3" Interrupt, "button2"
// Close.
class CDialogArret : public QDialog {
    Q_OBJECT
public:
    CDialogArret(const WorkspaceContext& context, const QString& computers,
                 QWidget* parent = nullptr);
    ~CDialogArret() override;

    bool listMode() const { return !stopList_.isEmpty(); }
    const QString& stopComputer() const { return stopComputer_; }
    const QString& stopList() const { return stopList_; }
    // The boot file in use and its backup (empty when none was found).
    const std::string& bootFilePath() const { return bootPath_; }
    const std::string& backupFilePath() const { return backupPath_; }
    // The system lines as the dialog holds them.
    const std::vector<std::string>& bootEntries() const { return boot_.systems; }
    // True while calls to computers are under way.
    bool busy() const;

public slots:
    void reject() override;

signals:
    // The calls under way have all answered.
    void idle();

private:
    void buildControls();
    void setUpMode();
    void updateBootControls();
    void fillComputers();

    void readBootFile();
    void showBootFile(const BootFileFound& found, int generation);
    void fillSystems();
    void markChanged();

    // What the calls of one request to the computers gave.
    struct Outcome {
        int answered = 0;
        int succeeded = 0;
        int lastError = 0;
    };
    // Calls `call` for every computer (with two backslashes before its name), each on a worker,
    // then `done` on the window's thread once all have answered.
    void callEach(std::function<int(const std::string& machine)> call,
                  std::function<void(const Outcome&)> done);

    void shutdownComputers();
    void startCountdown();
    void countdownTick();
    void interrupt();
    void changeComputers();
    void addSystem();
    void modifySystem();
    void deleteSystem();
    void saveBootFile();

    std::vector<std::string> targets() const;
    void setShutdownControls(bool enabled);
    void callStarted();

    const WorkspaceContext& context_;
    QString stopComputer_;
    QString stopList_;
    std::string bootPath_;
    std::string backupPath_;
    BootFile boot_;
    bool bootFound_ = false;
    bool reading_ = false;
    bool saving_ = false;
    bool changed_ = false;  // systems or delay changed since the file was read
    int readGeneration_ = 0;
    int shownTimeout_ = 0;  // the delay the file gave, as the field shows it

    // The last shutdown request and its countdown.
    int delay_ = 0;
    bool restart_ = false;
    int count_ = 0;
    QTimer* countdown_ = nullptr;

    WorkerCalls* calls_ = nullptr;
    std::unique_ptr<WaitCursor> wait_;

    QGroupBox* bootGroup_ = nullptr;
    QComboBox* systems_ = nullptr;
    QSpinBox* menuDelay_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* modifyButton_ = nullptr;
    QPushButton* lastConfigButton_ = nullptr;
    QPlainTextEdit* message_ = nullptr;
    QSpinBox* shutdownDelay_ = nullptr;
    QCheckBox* force_box_ = nullptr;
    QCheckBox* reboot_ = nullptr;
    QLabel* status_ = nullptr;
    QComboBox* computers_ = nullptr;
    QPushButton* changeButton_ = nullptr;
    QPushButton* shutdownButton_ = nullptr;
    QPushButton* interruptButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

// Runs the dialog modally for one computer name or a computer list, as the multiple shutdown
// command and the explorer's Shutdown command do; nothing without a network.
void runStopDialog(const WorkspaceContext& context, const QString& computers, QWidget* parent);

}  // namespace calimor
