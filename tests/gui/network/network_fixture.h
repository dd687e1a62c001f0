#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/job_queue.h"
#include "platform/lab/lab.h"
#include "platform/platform.h"

class QListWidget;
class QWidget;

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{' << texts.join(QLatin1Char(',')).toStdString() << '}';
}

namespace calimor::test {

// A temporary profile (CALIMOR_PROFILE) with its configuration folder, and a small lab:
//   domain ALPHA: A1 (XP workstation), no controller;
//   domain TESTDOM: DC1 (2003 controller), SRV2K (2000 server), XP1, VISTA1, NT4WS (NT 4
//   workstation, no OS name), W98 (outside the NT family), HIDDEN (XP, not in the browse list),
//   the computer account LAPTOP1 (no computer), and the local computer CONSOLE (XP), whose
//   primary domain is TESTDOM.
struct NetworkFixture {
    NetworkFixture();
    ~NetworkFixture();

    std::string file(const std::string& name) const;  // a path in the temporary folder
    void writeFile(const std::string& path, const std::string& content) const;
    std::string readFile(const std::string& path) const;
    std::string defaultFile() const;  // the default computer list of the profile

    QTemporaryDir folder;
    std::string configFolder;
    std::shared_ptr<platform::lab::Lab> lab;
    std::unique_ptr<platform::Platform> platform;
};

// The fixture with a job queue whose workers run each job's work, for windows that read the
// network on workers. The queue ends (running jobs finish) before the lab goes.
struct WorkerFixture : NetworkFixture {
    WorkerFixture();
    ~WorkerFixture();

    engine::JobQueue jobs;
};

// The texts of a list widget's entries, and their pictures (item data), in order.
QStringList entries(const QListWidget* list);
QList<int> pictures(const QListWidget* list);
// Clicks the entries with these texts (the first plainly, the others with Ctrl).
void selectEntries(QListWidget* list, const QStringList& texts);
// The texts of the message boxes asked so far.
QStringList askedMessages();

}  // namespace calimor::test
