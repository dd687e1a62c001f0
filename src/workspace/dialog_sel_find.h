#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QProgressBar;
class QPushButton;

namespace calimor {
namespace engine {
class QtMessageSink;
}

class ActionRowSink;
struct ActionRecord;
struct WorkspaceContext;

// Messages that hand a listing request back to the search tab (their numbers are the event
// types the tab handles).
namespace findmsg {
inline constexpr int AllActionsListed = 1133;  // job 10: list every action
inline constexpr int ActionsListed = 1134;     // job 11: list the matching actions
inline constexpr int ListAllJob = 10;
inline constexpr int ListMatchingJob = 11;
}  // namespace findmsg

// The "Search" tab above the action browser: fills the browser's rows with every shown action
// or with the actions whose title or description matches an expression, and keeps the history
// of the expressions searched. A listing is requested first and runs when the request comes
// back as a message, so the buttons stay disabled until the rows are in.
class CDialogSelFind : public QWidget {
    Q_OBJECT
public:
    // Asks for a listing: the job of `jobType` posts its message back to `receiver`.
    using ListingRequester = std::function<void(int jobType, QObject* receiver)>;

    explicit CDialogSelFind(const WorkspaceContext& context, QWidget* parent = nullptr);
    ~CDialogSelFind() override;

    // The browser whose rows the tab fills; without one nothing is listed or emptied.
    void setRowSink(ActionRowSink* sink) { sink_ = sink; }
    // How requests reach the job queue. The program's queue when the context has one;
    // without any, the tab posts the message to itself.
    void setListingRequester(ListingRequester requester) { requester_ = std::move(requester); }

    std::string historyPath() const;

    QComboBox* searchField() const { return field_; }
    QPushButton* searchButton() const { return searchButton_; }
    QPushButton* viewAllButton() const { return viewAllButton_; }
    QCheckBox* matchCaseBox() const { return matchCase_; }
    QCheckBox* wholeWordBox() const { return wholeWord_; }
    QCheckBox* titleBox() const { return titleBox_; }
    QCheckBox* descriptionBox() const { return descriptionBox_; }
    QProgressBar* progressBar() const { return progress_; }

    void viewAllActions();
    void searchActions();
    void eraseRows();

    // Whether `action` matches the expression with the tab's options.
    bool matches(const ActionRecord& action, const QString& expression) const;

protected:
    bool event(QEvent* event) override;

private:
    void request(int jobType);
    void listAll();
    void listMatching();
    void saveHistory(const QString& expression);
    void addToHistoryList(const QString& expression);
    void setListingButtonsEnabled(bool enabled);
    void updateSearchEnabled(const QString& text);
    QString expression() const;

    const WorkspaceContext& context_;
    ActionRowSink* sink_ = nullptr;
    ListingRequester requester_;
    std::shared_ptr<engine::QtMessageSink> messages_;  // the queue's replies, with a queue
    QComboBox* field_;
    QPushButton* searchButton_;
    QPushButton* viewAllButton_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QCheckBox* titleBox_;
    QCheckBox* descriptionBox_;
    QGroupBox* searchGroup_;
    QProgressBar* progress_;
};

}  // namespace calimor
