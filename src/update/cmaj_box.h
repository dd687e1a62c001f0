#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace calimor {

class UpdateService;
class DialogLink;

// The update progress dialog (template 439): a status text, "Continuer" and a progress bar.
// When it opens it puts an update job at the head of the job queue; the job reports through
// messages 1136 (status), 1137 (close) and 1138 (progress). It cannot be left while the check
// runs; "Continuer" closes it once the check is over.
class CMAJ_Box : public QDialog {
    Q_OBJECT
public:
    CMAJ_Box(UpdateService& service, QWidget* parent = nullptr);
    ~CMAJ_Box() override;

    int mode = 1;  // 1 on demand, 0 at start-up; set before the dialog runs

    bool checkOver() const { return over_; }
    QString statusText() const;

    void reject() override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void startJob();
    void offerNewVersion(const QString& version);

    UpdateService& service_;
    std::shared_ptr<DialogLink> link_;
    QLabel* status_;
    QPushButton* continue_;
    QProgressBar* progress_;
    bool started_ = false;
    bool over_ = false;
};

}  // namespace calimor
