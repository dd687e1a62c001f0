/*
 * Builds the setting shared by the network GUI tests: a temporary profile folder, the program
 * values read from it, and a lab database holding two domains, their computers, one computer
 * account and one registry value, wrapped in a lab platform. The constructor runs these steps in a
 * fixed order and checks each with require, which throws, so a failed set-up stops the test before
 * it starts. The destructor resets the message and file-dialog stubs again. WorkerFixture adds a
 * job queue on top, and free helpers read and click list widgets and collect the texts of the
 * messages asked.
 */
#include "network_fixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/program_values.h"
#include "gui_harness.h"
#include "platform/lab/lab_platform.h"
#include "platform/win32_types.h"
#include "workspace/file_dialogs.h"
#include "workspace/messages.h"

namespace calimor::test {
namespace {

using namespace platform;
using platform::lab::ComputerRecord;

// Each role adds flags to the one before it: a member server is a workstation plus ServerNt, and a
// controller is a member server plus DomainCtrl.
constexpr std::uint32_t kWorkstation = sv::Workstation | sv::Server | sv::Nt;
constexpr std::uint32_t kMemberServer = kWorkstation | sv::ServerNt;
constexpr std::uint32_t kController = kMemberServer | sv::DomainCtrl;

ComputerRecord computer(const char* name, const char* domain, std::uint32_t major, std::uint32_t minor,
                        std::uint32_t type) {
    ComputerRecord c;
    c.name = name;
    c.domain = domain;
    c.versionMajor = major;
    c.versionMinor = minor;
    c.serverType = type;
    return c;
}

// Throws rather than asserting, so a failure inside the constructor ends the test with the reason
// given by what.
void require(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error("lab set-up failed: " + what);
}

}  // namespace

NetworkFixture::NetworkFixture() {
    // The stubs record and answer across tests, so they are cleared before this test records
    // anything.
    Messages::reset();
    FileDialogs::reset();
    // Set before establishProgramValues runs, so that call sees the temporary profile and not the
    // user's own.
    qputenv("CALIMOR_PROFILE", QByteArray(folder.filePath(QStringLiteral("profile")).toUtf8()));
    configFolder = establishProgramValues(file("program"), "CONSOLE").configFolder;
    require(!configFolder.empty(), "no configuration folder");

    std::string error;
    // The lab database lives in the temporary folder and disappears with it.
    lab = platform::lab::Lab::open(file("lab.db"), true, &error);
    require(lab != nullptr, error);
    require(lab->addDomain("ALPHA", &error) && lab->addDomain("TESTDOM", &error), error);
    std::vector<ComputerRecord> computers = {
        computer("A1", "ALPHA", 5, 1, kWorkstation),
        computer("DC1", "TESTDOM", 5, 2, kController),
        computer("SRV2K", "TESTDOM", 5, 0, kMemberServer),
        computer("XP1", "TESTDOM", 5, 1, kWorkstation),
        computer("VISTA1", "TESTDOM", 6, 0, kWorkstation),
        computer("NT4WS", "TESTDOM", 4, 0, kWorkstation),
        computer("W98", "TESTDOM", 4, 10, sv::Workstation | sv::Server),
        computer("HIDDEN", "TESTDOM", 5, 1, kWorkstation),
        computer("CONSOLE", "TESTDOM", 5, 1, kWorkstation),
    };
    // The indexes follow the order of the list above: 7 is HIDDEN and 8 is CONSOLE, so reordering
    // the list changes which computers these flags reach.
    computers[7].browsed = false;
    computers[8].isLocal = true;
    for (auto& c : computers) require(lab->addComputer(c, &error), error);
    // An account on the domain with no computer record behind it.
    require(lab->addComputerAccount("TESTDOM", "LAPTOP1", "", UfWorkstationTrustAccount, &error), error);
    // The length 8 copies the literal's terminating null as well, so the stored value is the seven
    // letters followed by a NUL.
    require(lab->setValue("CONSOLE",
                          "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\WinLogon",
                          "CachePrimaryDomain", reg::Sz, std::string("TESTDOM", 8), &error),
            error);
    // Built last, once the lab holds everything, and shares ownership of the lab through the
    // shared pointer.
    platform = platform::lab::makeLabPlatform(lab);
}

NetworkFixture::~NetworkFixture() {
    // Watchers are cancelled before the stubs are reset, so none of them records into the cleared
    // stubs.
    harness::cancelWatchers();
    Messages::reset();
    FileDialogs::reset();
}

WorkerFixture::WorkerFixture()
    : jobs([](const engine::JobPtr& job) {
          if (job->work) job->work(*job);
      }) {}

// The base class's lab and platform are destroyed after this body, so stopping the queue here
// means no worker still uses them.
WorkerFixture::~WorkerFixture() { jobs.shutdown(); }

std::string NetworkFixture::file(const std::string& name) const {
    return folder.filePath(QString::fromStdString(name)).toStdString();
}

void NetworkFixture::writeFile(const std::string& path, const std::string& content) const {
    // Binary mode writes the content byte for byte, so the tests' \r\n line ends stay as given.
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::string NetworkFixture::readFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string NetworkFixture::defaultFile() const { return configFolder + "/Sel_sta.sta"; }

QStringList entries(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

QList<int> pictures(const QListWidget* list) {
    QList<int> result;
    // Each item's picture number sits in Qt::UserRole; an item without one reads as 0.
    for (int i = 0; i < list->count(); ++i) result << list->item(i)->data(Qt::UserRole).toInt();
    return result;
}

void selectEntries(QListWidget* list, const QStringList& texts) {
    bool first = true;
    for (const QString& text : texts) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        if (found.isEmpty()) throw std::runtime_error("no entry " + text.toStdString());
        // Scrolling first puts the item inside the viewport, so the center of its rectangle is a
        // point the click can hit.
        list->scrollToItem(found.first());
        const QPoint point = list->visualItemRect(found.first()).center();
        // The first click replaces any earlier selection; Ctrl adds each later one to it. A
        // missing text throws after the earlier entries are already clicked.
        QTest::mouseClick(list->viewport(), Qt::LeftButton,
                          first ? Qt::NoModifier : Qt::ControlModifier, point);
        first = false;
    }
}

QStringList askedMessages() {
    QStringList texts;
    // In the order the messages were asked.
    for (const auto& asked : Messages::asked()) texts << asked.text;
    return texts;
}

}  // namespace calimor::test
