#include "workspace/dialog_sel_find.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "actions/action_list.h"
#include "actions/change_log.h"
#include "actions/text_file.h"
#include "engine/job_queue.h"
#include "engine/qt_message_sink.h"
#include "resources/main_strings.h"
#include "workspace/action_row_sink.h"
#include "workspace/action_texts.h"
#include "workspace/wait_cursor.h"
#include "workspace/workspace_context.h"

namespace calimor {
namespace {

QString text(int number) { return QString::fromStdString(mainString(number)); }

constexpr int kMaxExpression = 259;
constexpr int kSearchCommand = 5034;
constexpr int kViewAllCommand = 5035;
constexpr int kEraseCommand = 5036;

// The history list is sorted as a sorted drop-down list sorts: case-insensitive first.
bool sortsBefore(const QString& a, const QString& b) {
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

// The text compared: trimmed, and in upper case unless case matters.
QString comparable(const QString& text, bool matchCase) {
    const QString trimmed = text.trimmed();
    return matchCase ? trimmed : trimmed.toUpper();
}

}  // namespace

CDialogSelFind::CDialogSelFind(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      field_(new QComboBox(this)),
      searchButton_(new QPushButton(text(str::SearchButton), this)),
      viewAllButton_(new QPushButton(text(str::ViewAllButton), this)),
      matchCase_(new QCheckBox(text(str::MatchCase), this)),
      wholeWord_(new QCheckBox(text(str::WholeWord), this)),
      titleBox_(new QCheckBox(text(str::TitleBox), this)),
      descriptionBox_(new QCheckBox(text(str::HeaderDescription), this)),
      searchGroup_(new QGroupBox(text(str::SearchButton), this)),
      progress_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("CDialogSelFind"));
    field_->setObjectName(QStringLiteral("searchField"));
    searchButton_->setObjectName(QStringLiteral("searchButton"));
    viewAllButton_->setObjectName(QStringLiteral("viewAllButton"));
    matchCase_->setObjectName(QStringLiteral("matchCase"));
    wholeWord_->setObjectName(QStringLiteral("wholeWord"));
    titleBox_->setObjectName(QStringLiteral("titleBox"));
    descriptionBox_->setObjectName(QStringLiteral("descriptionBox"));
    progress_->setObjectName(QStringLiteral("progressBar"));

    field_->setEditable(true);
    field_->setInsertPolicy(QComboBox::NoInsert);
    field_->setCompleter(nullptr);  // what is typed stays as typed
    field_->lineEdit()->setMaxLength(kMaxExpression);
    field_->setMinimumWidth(220);
    searchButton_->setDefault(true);
    searchButton_->setToolTip(text(str::SearchTip));
    viewAllButton_->setToolTip(text(str::ViewAllTip));
    progress_->hide();

    auto* groupLayout = new QHBoxLayout(searchGroup_);
    groupLayout->addWidget(titleBox_);
    groupLayout->addWidget(descriptionBox_);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* label = new QLabel(text(str::SearchLabel), this);
    label->setBuddy(field_);
    layout->addWidget(label, 0, 0);
    layout->addWidget(field_, 0, 1);
    layout->addWidget(searchButton_, 0, 2);
    layout->addWidget(viewAllButton_, 0, 3);
    layout->addWidget(matchCase_, 1, 1);
    layout->addWidget(wholeWord_, 2, 1);
    layout->addWidget(searchGroup_, 1, 2, 2, 2);
    layout->addWidget(progress_, 3, 0, 1, 4);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(4, 1);

    // The menu commands of the tab.
    auto addCommand = [this](int id, auto slot) {
        auto* action = new QAction(this);
        action->setObjectName(QStringLiteral("command%1").arg(id));
        action->setData(id);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    addCommand(kSearchCommand, &CDialogSelFind::searchActions);
    addCommand(kViewAllCommand, &CDialogSelFind::viewAllActions);
    addCommand(kEraseCommand, &CDialogSelFind::eraseRows);

    connect(searchButton_, &QPushButton::clicked, this, &CDialogSelFind::searchActions);
    connect(viewAllButton_, &QPushButton::clicked, this, &CDialogSelFind::viewAllActions);
    connect(field_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (searchButton_->isEnabled()) searchActions();
    });
    connect(field_, &QComboBox::editTextChanged, this, &CDialogSelFind::updateSearchEnabled);
    connect(field_, &QComboBox::textActivated, this, &CDialogSelFind::updateSearchEnabled);
    auto boxToggled = [this] {
        if (!titleBox_->isChecked() && !descriptionBox_->isChecked())
            searchButton_->setEnabled(false);
        else
            updateSearchEnabled(field_->currentText());
    };
    connect(titleBox_, &QCheckBox::toggled, this, boxToggled);
    connect(descriptionBox_, &QCheckBox::toggled, this, boxToggled);

    // Initial state: Title checked, the history in the list, the latest search in the field.
    titleBox_->setChecked(true);
    QString latest;
    if (!context_.configFolder.empty()) {
        for (const std::string& line : readSearchHistory(historyPath())) {
            latest = QString::fromStdString(line);
            addToHistoryList(latest);
        }
    }
    field_->setEditText(latest);
    updateSearchEnabled(latest);

    // Listings go first in the program's queue; the job posts its message back here.
    if (context_.jobs) {
        messages_ = engine::QtMessageSink::create(this);
        requester_ = [this](int jobType, QObject*) {
            engine::Job job;
            job.type = jobType;
            job.window = messages_;
            if (!context_.jobs->enqueueFirst(job)) setListingButtonsEnabled(true);
        };
    }
}

CDialogSelFind::~CDialogSelFind() {
    if (messages_) messages_->detach();
    // The controls outlive this part of the object: what they signal while they go must not
    // reach it.
    for (QObject* control : std::initializer_list<QObject*>{
             field_, field_->lineEdit(), searchButton_, viewAllButton_, titleBox_, descriptionBox_})
        QObject::disconnect(control, nullptr, this, nullptr);
}

std::string CDialogSelFind::historyPath() const {
    return context_.configFolder + "/key_find_tmp.ini";
}

QString CDialogSelFind::expression() const { return field_->currentText().left(kMaxExpression); }

void CDialogSelFind::updateSearchEnabled(const QString& text) {
    searchButton_->setEnabled(!text.isEmpty());
}

void CDialogSelFind::setListingButtonsEnabled(bool enabled) {
    viewAllButton_->setEnabled(enabled);
    searchButton_->setEnabled(enabled);
}

void CDialogSelFind::addToHistoryList(const QString& expression) {
    if (field_->findText(expression, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
    int at = 0;
    while (at < field_->count() && !sortsBefore(expression, field_->itemText(at))) ++at;
    // Inserting into the list must not change what the field shows.
    const QString shown = field_->currentText();
    const QSignalBlocker block(field_);
    field_->insertItem(at, expression);
    field_->setEditText(shown);
}

// --- requests ------------------------------------------------------------------------------------

void CDialogSelFind::request(int jobType) {
    const int message =
        jobType == findmsg::ListAllJob ? findmsg::AllActionsListed : findmsg::ActionsListed;
    if (requester_)
        requester_(jobType, this);
    else
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(message)));
}

void CDialogSelFind::viewAllActions() {
    WaitCursor wait;
    if (sink_) sink_->clearRows();
    setListingButtonsEnabled(false);
    request(findmsg::ListAllJob);
}

void CDialogSelFind::searchActions() {
    if (expression().isEmpty()) return;
    WaitCursor wait;
    if (sink_) sink_->clearRows();
    if (!context_.actions || context_.actions->empty()) return;
    setListingButtonsEnabled(false);
    request(findmsg::ListMatchingJob);
}

void CDialogSelFind::eraseRows() {
    if (sink_) sink_->clearRows();
}

bool CDialogSelFind::event(QEvent* event) {
    if (event->type() == QEvent::Type(findmsg::AllActionsListed)) {
        listAll();
        return true;
    }
    if (event->type() == QEvent::Type(findmsg::ActionsListed)) {
        listMatching();
        return true;
    }
    return QWidget::event(event);
}

// --- listing -------------------------------------------------------------------------------------

void CDialogSelFind::listAll() {
    WaitCursor wait;
    const CListeOption* actions = context_.actions;
    progress_->setRange(0, actions ? actions->count() : 0);
    progress_->setValue(0);
    progress_->show();
    if (actions) {
        for (const ActionRecord& action : *actions) {
            // A hidden personal action is never listed.
            if (sink_ && !(action.personal != 0 && action.display == 0)) sink_->addActionRow(action);
            progress_->setValue(progress_->value() + 1);
        }
    }
    progress_->hide();
    setListingButtonsEnabled(true);
    if (sink_) sink_->refresh();
}

void CDialogSelFind::listMatching() {
    WaitCursor wait;
    const QString searched = expression();
    if (searched.isEmpty()) {
        setListingButtonsEnabled(true);
        return;
    }
    const CListeOption* actions = context_.actions;
    progress_->setRange(0, actions ? actions->count() : 0);
    progress_->setValue(0);
    progress_->show();
    if (actions) {
        for (const ActionRecord& action : *actions) {
            if (sink_ && !(action.personal != 0 && action.display == 0) &&
                matches(action, searched))
                sink_->addActionRow(action);
            progress_->setValue(progress_->value() + 1);
        }
    }
    saveHistory(searched);
    progress_->hide();
    setListingButtonsEnabled(true);
    if (sink_) sink_->refresh();
}

bool CDialogSelFind::matches(const ActionRecord& action, const QString& expression) const {
    const bool matchCase = matchCase_->isChecked();
    const QString wanted = comparable(expression, matchCase);
    auto test = [&](const QString& text) {
        const QString candidate = comparable(text, matchCase);
        // A missing text matches nothing.
        if (candidate.isEmpty()) return false;
        return wholeWord_->isChecked() ? candidate == wanted : candidate.contains(wanted);
    };
    const bool personal = action.personal != 0;
    if (titleBox_->isChecked() &&
        test(personal ? QString::fromStdString(action.title) : catalogText(context_, action.titleId)))
        return true;
    if (descriptionBox_->isChecked() &&
        test(personal ? QString::fromStdString(action.description)
                      : catalogText(context_, action.descriptionId)))
        return true;
    return false;
}

void CDialogSelFind::saveHistory(const QString& expression) {
    if (context_.configFolder.empty()) return;
    // One expression a line: line ends cannot be part of one.
    QString line = expression;
    line.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    std::string content;
    for (int i = 0; i < field_->count(); ++i)
        if (field_->itemText(i) != expression) content += field_->itemText(i).toStdString() + "\r\n";
    content += line.toStdString() + "\r\n";
    if (!writeFileAtomically(historyPath(), content)) return;
    addToHistoryList(expression);
}

}  // namespace calimor
