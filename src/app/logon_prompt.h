#pragma once

#include <QObject>
#include <condition_variable>
#include <mutex>
#include <string>

class QWidget;

namespace calimor {

// The account the program uses on the network, asked of the administrator when a computer
// wants one (no Kerberos ticket). Engine threads ask; the question is shown on the
// user-interface thread and the asking thread waits for the answer. The password goes to the
// caller only: it is never stored, written or shown.
class LogonPrompt : public QObject {
    Q_OBJECT
public:
    explicit LogonPrompt(QWidget* dialogParent = nullptr);

    // What the dialog says and offers.
    struct Request {
        std::string computer;      // the computer that wants an account; empty for the network
        std::string domain;        // offered until an account is given in this run
        bool lastRefused = false;  // a computer refused the last account given
    };

    // From any thread: true with the account when the administrator gave one, false when they
    // cancelled or the prompt was cancelled (at the end of the run).
    bool ask(const Request& request, std::string* user, std::string* domain, std::string* password);
    bool ask(const std::string& computer, std::string* user, std::string* domain, std::string* password) {
        return ask(Request{computer, {}, false}, user, domain, password);
    }

    // Every question waiting or to come answers false at once (the program is closing).
    void cancelAll();

    // The default user and domain the dialog offers (the last account given in this run).
    std::string lastUser() const;

private:
    struct Question;
    void showQuestion(Question& question);

    QWidget* dialogParent_;
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    bool cancelled_ = false;
    std::string lastUser_;
    std::string lastDomain_;
};

}  // namespace calimor
