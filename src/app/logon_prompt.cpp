#include "app/logon_prompt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <string.h>

#include <cstring>
#include <memory>

#include "platform/wipe.h"

namespace calimor {

namespace {

// Overwrites the characters of `text` where they are, shared or not (a copy made to write into
// would leave the original behind), then empties it.
void wipeQString(QString& text) {
    if (text.isEmpty()) return;
    QChar* chars = const_cast<QChar*>(text.constData());
    ::explicit_bzero(chars, std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}

class LogonDialog : public QDialog {
public:
    LogonDialog(QWidget* parent, const QString& computer, const QString& user, const QString& domain, bool lastRefused)
        : QDialog(parent) {
        setObjectName("logonDialog");
        setWindowTitle(tr("Connect to the network"));
        auto* layout = new QVBoxLayout(this);
        const QString need = computer.isEmpty()
                                 ? tr("An account with administrator rights is needed on the network.")
                                 : tr("An account with administrator rights is needed to manage %1.").arg(computer);
        auto* intro = new QLabel(need + '\n' + tr("It is used for every computer of this run and is not saved."), this);
        intro->setWordWrap(true);
        layout->addWidget(intro);
        if (lastRefused) {
            auto* refused = new QLabel(tr("The last account given was refused: unknown user name or bad password."), this);
            refused->setObjectName("refused");
            refused->setWordWrap(true);
            layout->addWidget(refused);
        }
        auto* form = new QFormLayout;
        user_ = new QLineEdit(user, this);
        user_->setObjectName("user");
        domain_ = new QLineEdit(domain, this);
        domain_->setObjectName("domain");
        password_ = new QLineEdit(this);
        password_->setObjectName("password");
        password_->setEchoMode(QLineEdit::Password);
        form->addRow(tr("&User name:"), user_);
        form->addRow(tr("&Domain:"), domain_);
        form->addRow(tr("&Password:"), password_);
        layout->addLayout(form);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setObjectName("ok");
        buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancel");
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        (user.isEmpty() ? user_ : password_)->setFocus();
    }
    // A password typed but never taken (cancelled, or the run ended) goes with the field.
    ~LogonDialog() override { wipeField(); }

    std::string user() const { return user_->text().trimmed().toStdString(); }
    std::string domain() const { return domain_->text().trimmed().toStdString(); }
    // The password leaves the field: the field is cleared as it is read.
    std::string takePassword() {
        QByteArray bytes = password_->text().toUtf8();
        std::string password(bytes.constData(), std::size_t(bytes.size()));
        ::explicit_bzero(bytes.data(), std::size_t(bytes.size()));
        wipeField();
        return password;
    }

private:
    void wipeField() {
        QString typed = password_->text();  // shares the field's characters
        password_->clear();
        wipeQString(typed);
    }

public:

private:
    QLineEdit* user_;
    QLineEdit* domain_;
    QLineEdit* password_;
};

}  // namespace

struct LogonPrompt::Question {
    // A password that was never handed over (the asker stopped waiting) is wiped with it.
    ~Question() { platform::wipeString(password); }
    Request request;
    bool done = false;
    bool accepted = false;
    std::string user;
    std::string domain;
    std::string password;
};

LogonPrompt::LogonPrompt(QWidget* dialogParent) : dialogParent_(dialogParent) {}

void LogonPrompt::showQuestion(Question& question) {
    std::string user, domain;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        user = lastUser_;
        domain = lastUser_.empty() ? question.request.domain : lastDomain_;
    }
    LogonDialog dialog(dialogParent_, QString::fromStdString(question.request.computer), QString::fromStdString(user),
                       QString::fromStdString(domain), question.request.lastRefused);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    std::lock_guard lock(mutex_);
    if (accepted && !cancelled_) {
        question.accepted = true;
        question.user = dialog.user();
        question.domain = dialog.domain();
        question.password = dialog.takePassword();
        lastUser_ = question.user;
        lastDomain_ = question.domain;
    }
}

bool LogonPrompt::ask(const Request& request, std::string* user, std::string* domain, std::string* password) {
    auto question = std::make_shared<Question>();
    question->request = request;
    if (QThread::currentThread() == thread()) {
        showQuestion(*question);
    } else {
        {
            std::lock_guard lock(mutex_);
            if (cancelled_) return false;
        }
        // The question is shown by the user-interface thread's event loop; this thread waits for
        // the answer or for the end of the run, whichever comes first.
        QMetaObject::invokeMethod(
            this,
            [this, question] {
                showQuestion(*question);
                std::lock_guard lock(mutex_);
                question->done = true;
                answered_.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(mutex_);
        answered_.wait(lock, [&] { return question->done || cancelled_; });
        if (!question->done) return false;
    }
    std::lock_guard lock(mutex_);
    if (!question->accepted) return false;
    *user = question->user;
    *domain = question->domain;
    *password = std::move(question->password);
    platform::wipeString(question->password);
    return true;
}

void LogonPrompt::cancelAll() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    answered_.notify_all();
}

std::string LogonPrompt::lastUser() const {
    std::lock_guard lock(mutex_);
    return lastUser_;
}

}  // namespace calimor
