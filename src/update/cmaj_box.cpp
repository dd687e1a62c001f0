/*
 * Runs the update check as a queued job and shows its progress in a modal dialog. The job's worker
 * thread never touches widgets. DialogReporter turns status, progress and error reports into
 * UpdateEvent objects posted through a shared DialogLink, and event() applies them on the dialog's
 * thread. The catalog replacement hooks instead call UpdateService synchronously on its own
 * thread. The dialog starts the job on its first show and keeps Continuer disabled until the job
 * posts its final status with the done flag; it may then offer the download page for an announced
 * version.
 */
#include "update/cmaj_box.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <mutex>

#include "engine/job.h"
#include "engine/job_queue.h"
#include "resources/main_strings.h"
#include "update/update_service.h"
#include "update/update_texts.h"
#include "workspace/messages.h"

namespace calimor {

namespace {

QString text(int number) { return QString::fromStdString(mainString(number)); }

// Messages of the update job to its dialog.
constexpr int kStatusMessage = 1136;    // the status text; with the check over, "Continuer"
constexpr int kCloseMessage = 1137;     // close the dialog
constexpr int kProgressMessage = 1138;  // a count, 1000 a step, 0 hides the bar
// Boxes the job asks for over the dialog.
constexpr int kErrorBoxMessage = QEvent::User + 1136;
constexpr int kNewVersionMessage = QEvent::User + 1137;

class UpdateEvent : public QEvent {
public:
    // The number becomes the event type, so one class carries every message; `value` and `over`
    // are read only for the types named beside them.
    UpdateEvent(int number, QString text, int value = 0, bool over = false)
        : QEvent(QEvent::Type(number)), text(std::move(text)), value(value), over(over) {}
    const QString text;  // 1136: empty keeps the text shown
    const int value;     // 1138
    const bool over;     // 1136: the job's done flag
};

}  // namespace

// The dialog as the job's worker reaches it: events are posted while the dialog exists.
class DialogLink {
public:
    explicit DialogLink(QObject* receiver) : receiver_(receiver) {}
    // The lock makes posting and detach() exclusive: an event either goes to a live dialog, after
    // which Qt owns and deletes it, or is deleted here once the dialog is gone.
    void post(QEvent* event) {
        std::lock_guard lock(mutex_);
        if (receiver_)
            QCoreApplication::postEvent(receiver_, event);
        else
            delete event;
    }
    // Called from the destructor, so a worker still running after the dialog is destroyed posts
    // into nothing.
    void detach() {
        std::lock_guard lock(mutex_);
        receiver_ = nullptr;
    }

private:
    std::mutex mutex_;
    QObject* receiver_;
};

namespace {

class DialogReporter : public UpdateReporter {
public:
    DialogReporter(std::shared_ptr<DialogLink> link, UpdateService& service, engine::Job& job)
        : link_(std::move(link)), service_(service), job_(job) {}

    void status(const std::string& status) override {
        // The latest status is also kept on the job itself.
        job_.result = status;
        link_->post(new UpdateEvent(kStatusMessage, QString::fromStdString(status)));
    }
    void progress(int value) override { link_->post(new UpdateEvent(kProgressMessage, {}, value)); }
    void error(const std::string& message) override {
        link_->post(new UpdateEvent(kErrorBoxMessage, QString::fromStdString(message)));
    }
    void beforeCatalogReplaced() override {
        // BlockingQueuedConnection runs the hook on the service's thread and makes the worker wait
        // for it, so the rename cannot start before the service is done; calling this from the
        // service's own thread would deadlock.
        QMetaObject::invokeMethod(&service_, [this] { service_.beforeCatalogReplaced(); },
                                  Qt::BlockingQueuedConnection);
    }
    bool afterCatalogReplaced() override {
        bool loaded = false;
        // `loaded` lives on the worker's stack; the blocking call guarantees the lambda has
        // written it before it is returned.
        QMetaObject::invokeMethod(&service_, [this, &loaded] { loaded = service_.afterCatalogReplaced(); },
                                  Qt::BlockingQueuedConnection);
        return loaded;
    }

private:
    std::shared_ptr<DialogLink> link_;
    UpdateService& service_;
    engine::Job& job_;
};

}  // namespace

CMAJ_Box::CMAJ_Box(UpdateService& service, QWidget* parent)
    : QDialog(parent), service_(service), link_(std::make_shared<DialogLink>(this)) {
    setObjectName(QStringLiteral("CMAJ_Box"));
    setWindowTitle(text(str::UpdateBoxCaption));
    status_ = new QLabel(text(str::ConnectionInProgress), this);
    status_->setObjectName(QStringLiteral("text6063"));
    status_->setWordWrap(true);
    status_->setMinimumWidth(360);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress6036"));
    progress_->setTextVisible(false);
    continue_ = new QPushButton(text(str::ContinueButton), this);
    continue_->setObjectName(QStringLiteral("button1"));
    continue_->setDefault(true);
    // Continuer is also the default button, so Enter closes the dialog only once the check is
    // over.
    connect(continue_, &QPushButton::clicked, this, [this] {
        if (over_) accept();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(continue_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
}

CMAJ_Box::~CMAJ_Box() { link_->detach(); }

QString CMAJ_Box::statusText() const { return status_->text(); }

void CMAJ_Box::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // started_ makes only the first show queue a check; later show events do nothing.
    if (!started_) {
        started_ = true;
        startJob();
    }
}

void CMAJ_Box::startJob() {
    // Until the job reports it is done, Continuer stays disabled; the bar stays hidden until a
    // first progress count arrives.
    continue_->setEnabled(false);
    progress_->hide();
    const UpdateEnvironment& environment = service_.environment();
    engine::Job job;
    job.type = engine::JobUpdateCheck;
    // The job's flag carries `mode` to the worker, which passes it on as the check's mode.
    job.flag = mode;
    job.mainWindow = this;
    if (environment.ftp && environment.jobs && environment.makeConfig) {
        const UpdateCheckConfig config = environment.makeConfig();
        // The lambda keeps its own copies of the config, the link's shared pointer and a service
        // pointer, and nothing in it refers to the dialog; the shared pointer keeps the link alive
        // after the dialog is destroyed.
        job.work = [ftp = environment.ftp, config, link = link_, service = &service_](engine::Job& self) {
            DialogReporter reporter(link, *service, self);
            const UpdateOutcome outcome = runUpdateCheck(*ftp, config, self.flag, reporter);
            // done is set before the final event is posted, so the job already reads as finished
            // when the dialog enables Continuer.
            self.done = 1;
            link->post(new UpdateEvent(kStatusMessage, QString::fromStdString(outcome.finalStatus), 0, true));
            if (!outcome.newVersion.empty())
                link->post(new UpdateEvent(kNewVersionMessage, QString::fromStdString(outcome.newVersion)));
        };
        // enqueueFirst puts the check ahead of any queued work; when it returns false the check
        // never runs.
        if (environment.jobs->enqueueFirst(job)) return;
    }
    // No queue to run the check on: there is nothing to wait for.
    over_ = true;
    continue_->setEnabled(true);
}

bool CMAJ_Box::event(QEvent* event) {
    // Each message case is an UpdateEvent whose type is the message number itself.
    switch (int(event->type())) {
    case kStatusMessage: {
        const auto* update = static_cast<UpdateEvent*>(event);
        // An empty text keeps the current status, so a done flag can arrive alone.
        if (!update->text.isEmpty()) status_->setText(update->text);
        if (update->over) {
            over_ = true;
            continue_->setEnabled(true);
            continue_->setFocus();
        }
        return true;
    }
    case kCloseMessage: accept(); return true;
    case kProgressMessage: {
        const int value = static_cast<UpdateEvent*>(event)->value;
        // Traced: a count of 12 sets the range 0..12 at zero and shows the bar; each 1000 then
        // adds one step, held at the maximum; 0 hides the bar; negative values are ignored.
        if (value == 0) {
            progress_->hide();
        } else if (value == 1000) {
            progress_->setValue(std::min(progress_->maximum(), progress_->value() + 1));
        } else if (value > 0) {
            progress_->setRange(0, value);
            progress_->setValue(0);
            progress_->show();
        }
        return true;
    }
    case kErrorBoxMessage: Messages::error(this, static_cast<UpdateEvent*>(event)->text); return true;
    case kNewVersionMessage: offerNewVersion(static_cast<UpdateEvent*>(event)->text); return true;
    default: return QDialog::event(event);
    }
}

void CMAJ_Box::offerNewVersion(const QString& version) {
    // Every %s takes the version, and \r\n line ends become \n for the box; for example "2.2"
    // fills each %s.
    const QString question = text(str::NewVersionQuestion)
                                 .replace(QLatin1String("%s"), version)
                                 .replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const auto answer = Messages::show(this, QMessageBox::Warning, text(str::Information), question,
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) return;
    const UpdateCheckConfig config = service_.environment().makeConfig();
    const QString page = QString::fromStdString(config.server.downloadPage);
    // StrictMode turns a malformed setting into an invalid URL instead of a corrected one.
    const QUrl url(page, QUrl::StrictMode);
    // Only a web page: the setting never names a program or a file to start.
    const bool web = url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
    // The error names the page when it is not a valid http or https URL, when no openPage hook is
    // set, or when the hook reports failure.
    if (!web || !service_.environment().openPage || !service_.environment().openPage(page))
        Messages::error(this, text(str::PageNotOpened).replace(QLatin1String("%s"), page));
}

// Escape and the window's close button both end here, so neither closes the dialog while the check
// runs.
void CMAJ_Box::reject() {
    // The check cannot be left half-way: the catalog may be between two files.
    if (over_) QDialog::reject();
}

}  // namespace calimor
