// bench_log_search [lines]
//
// Writes a change log archive of `lines` lines (default 100,000: twenty actions, as many
// computers as lines, a user on every other line, one line in ten failed), opens the log
// window offscreen on it and, as the user does, clicks View all, then searches for texts that
// match few lines, one line in ten, and every line (with Match case and Whole word among them).
// Prints for each the time from the click to the last row shown, the rows shown and the
// longest stall of the window's thread meanwhile (a large archive is read on a thread of its
// own and its rows come a few milliseconds' worth per turn); then the peak memory of the
// process (VmHWM).

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "actions/action_list.h"
#include "peak_memory.h"
#include "stall_meter.h"
#include "workspace/log_window.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_grid.h"

using namespace calimor;

namespace {

constexpr int kActions = 20;

void writeArchive(const std::string& path, int count) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < count; ++i) {
        const int action = 501 + i % kActions;
        out << "13/12/2026 10:" << (i / 60) % 60 / 10 << (i / 60) % 10 << ":" << i % 60 / 10 << i % 10 << ";"
            << action << ";" << action + 1000 << ";" << action + 2000 << ";WS" << i << ";"
            << (i % 2 ? "USER" + std::to_string(i % 50) : std::string("203")) << ";Disabled;Enabled;"
            << (i % 10 == 9 ? "Access is denied." : "The operation completed successfully.") << ";"
            << (i % 10 == 9 ? 0 : 1) << "\r\n";
    }
}

// Clicks the button and lets the window work until its rows are all shown; gives the time
// from the click to the last row, with the window thread's longest stall meanwhile.
double clickAndTime(CDialogHistoOption* window, QPushButton* button, bench::StallMeter& stalls) {
    QElapsedTimer timer;
    stalls.start();
    timer.start();
    button->click();
    while (window->isShowing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    const double seconds = timer.nsecsElapsed() / 1e9;
    stalls.stop();
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;

    char pattern[] = "/tmp/calimor-bench-log-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string folder = pattern;
    std::filesystem::create_directories(folder + "/Config/Log");
    writeArchive(folder + "/Config/Log/13-12-2026.csv", count);

    CListeOption actions;
    for (int i = 0; i < kActions; ++i)
        actions.addCatalogRecord(501 + i, NotApplied, 1501 + i, 2501 + i, "All versions", AllUsers, 7, 30,
                                 EnableDisable, "HKEY_LOCAL_MACHINE\\Software\\Policies\\Calimor Bench",
                                 "Toggle" + std::to_string(i), ValueDword, "1", "0");
    WorkspaceContext context;
    context.actions = &actions;
    context.catalogString = [](int n) {
        return n >= 2000 ? "Desc: Turns setting number " + std::to_string(n) + " on or off for every user"
                         : "Setting number " + std::to_string(n);
    };
    context.configFolder = folder + "/Config";

    auto* window = new CDialogHistoOption(context, "13-12-2026", nullptr);
    window->show();
    QCoreApplication::processEvents();
    auto* viewAll = window->findChild<QPushButton*>("viewAll6023");
    auto* search = window->findChild<QPushButton*>("searchButton6053");
    auto* matchCase = window->findChild<QCheckBox*>("matchCase6043");
    auto* wholeWord = window->findChild<QCheckBox*>("wholeWord6044");
    if (!viewAll || !search || !matchCase || !wholeWord) {
        std::fprintf(stderr, "a control of the log window was not found\n");
        return 1;
    }

    std::printf("archive of %d lines\n", count);
    bench::StallMeter stalls;
    const double all = clickAndTime(window, viewAll, stalls);
    std::printf("View all: %d rows in %.3f s; ", window->grid()->rowCount(), all);
    stalls.print();

    struct Case {
        const char* text;
        bool matchCase, wholeWord;
    } cases[] = {
        {"ws4711", false, false},  // few rows
        {"WS4711", false, true},   // one row
        {"user7", false, false},   // one line in ten
        {"USER7", true, true},     // one line in a hundred
        {"setting", false, false}, // every line
    };
    for (const Case& c : cases) {
        QLineEdit* typed = window->searchBox()->lineEdit();
        typed->selectAll();
        QTest::keyClick(typed, Qt::Key_Delete);
        QTest::keyClicks(typed, QString::fromLatin1(c.text));
        matchCase->setChecked(c.matchCase);
        wholeWord->setChecked(c.wholeWord);
        const double seconds = clickAndTime(window, search, stalls);
        std::printf("Search \"%s\"%s%s: %d rows in %.3f s; ", c.text, c.matchCase ? " (Match case)" : "",
                    c.wholeWord ? " (Whole word)" : "", window->grid()->rowCount(), seconds);
        stalls.print();
    }
    std::printf("peak memory (VmHWM):%s\n", bench::peakMemory().c_str());
    delete window;
    std::filesystem::remove_all(folder);
    return 0;
}
