// bench_gui_apply [computers]   or   bench_gui_apply rows <count>   (the rows alone: see rowsOnly)
//
// Opens the action application window offscreen on a generated lab of `computers` (default
// 10,000) computers, applies one Enable/Disable action machine-wide to every one of them
// through the window (one line each, the program's job queue, the engine's messages shown
// live and every line logged), and prints:
//   - the time the lines take to make (before the window starts them, as the browser makes
//     them), the time startPending takes (it shows the first group of lines; the others
//     follow a group per turn of the event loop), and the total time until the last line is
//     shown and logged;
//   - the longest stall of the GUI thread: the longest gap between two turns of a 5 ms timer
//     on that thread, less its interval; and beside it the most processor time the thread
//     used between two turns (the rest of a stall is time it waited for a processor or a
//     lock);
//   - the peak memory of the process (VmHWM).

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "actions/action_list.h"
#include "peak_memory.h"
#include "stall_meter.h"
#include "engine/engine.h"
#include "engine/job_queue.h"
#include "platform/lab/demo_network.h"
#include "platform/lab/lab.h"
#include "platform/lab/lab_platform.h"
#include "workspace/application_window.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_grid.h"

using namespace calimor;

// The rows alone: `count` lines started on a queue whose jobs do nothing, shown as the window
// shows them (a group per turn of the event loop); then the grid sorted by its computers
// column both ways. Prints the time to show them all, the longest stall of the GUI thread,
// the sorts and the peak memory.
int rowsOnly(int count) {
    CListeOption actions;
    actions.addCatalogRecord(501, NotApplied, 1501, 2501, "All versions", AllUsers, 7, 30, EnableDisable,
                             "HKEY_LOCAL_MACHINE\\Software\\Policies\\Calimor Bench", "Toggle", ValueDword, "1", "0");
    WorkspaceContext context;
    context.actions = &actions;
    context.configFolder = "/nonexistent";
    engine::JobQueue queue([](const engine::JobPtr&) {});
    LineList lines;
    auto* window = new CDialogAppliqOption(context, lines, queue, std::string());
    window->show();
    for (int i = 0; i < count; ++i)
        lines.append(501, 1501, 2501, "PC" + std::to_string(i), "203", "", "", "A:1", "13/12/2026 10:00:00", 1, 0);

    bench::StallMeter stalls;
    QElapsedTimer timer;
    qint64 shown = 0;
    QTimer::singleShot(0, [&] {
        stalls.start();
        timer.start();
        window->startPending();
        auto* poll = new QTimer(window);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            if (window->grid()->rowCount() < count) return;
            poll->stop();
            shown = timer.elapsed();
            QCoreApplication::quit();
        });
        poll->start(1);
    });
    QCoreApplication::exec();
    stalls.stop();
    std::printf("%d rows shown and started in %.3f s\n", count, shown / 1000.0);
    stalls.print();
    for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
        timer.restart();
        window->grid()->cells()->sort(CDialogAppliqOption::ColComputers, order);
        QCoreApplication::processEvents();
        std::printf("sorted by computer (%s) in %lld ms; first row %s\n",
                    order == Qt::AscendingOrder ? "ascending" : "descending", static_cast<long long>(timer.elapsed()),
                    window->grid()->text(0, CDialogAppliqOption::ColComputers).toStdString().c_str());
    }
    std::printf("peak memory (VmHWM):%s\n", bench::peakMemory().c_str());
    delete window;
    queue.shutdown();
    return 0;
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 2 && std::string(argv[1]) == "rows") return rowsOnly(std::max(1, std::atoi(argv[2])));
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;

    char pattern[] = "/tmp/calimor-bench-gui-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string folder = pattern;
    std::filesystem::create_directories(folder + "/Config/Log");

    QElapsedTimer clock;
    clock.start();
    std::string error;
    auto lab = platform::lab::Lab::open(folder + "/lab.db", true, &error);
    if (!lab || !platform::lab::seedGeneratedNetwork(*lab, count, "LOCALPC", &error)) {
        std::fprintf(stderr, "lab: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> computers;
    for (const auto& c : lab->computers())
        if (!c.isLocal && computers.size() < std::size_t(count)) computers.push_back(c.name);
    auto platform = platform::lab::makeLabPlatform(lab);
    std::printf("lab of %zu computers made in %.1f s\n", computers.size(), clock.elapsed() / 1000.0);

    CListeOption actions;
    actions.addCatalogRecord(501, NotApplied, 1501, 2501, "All versions", AllUsers, 7, 30, EnableDisable,
                             "HKEY_LOCAL_MACHINE\\Software\\Policies\\Calimor Bench", "Toggle", ValueDword, "1", "0");
    WorkspaceContext context;
    context.actions = &actions;
    context.catalogString = [](int n) { return "Text " + std::to_string(n); };
    context.configFolder = folder + "/Config";
    context.localComputerName = "LOCALPC";
    context.platform = platform.get();
    engine::Engine engine(*platform, actions, "LOCALPC");
    engine::JobQueue queue([&engine](const engine::JobPtr& job) { engine.runJob(job); });
    LineList lines;
    const std::string logFile = folder + "/Config/Log/bench.csv";
    auto* window = new CDialogAppliqOption(context, lines, queue, logFile);
    window->show();

    bench::StallMeter stalls;

    // The lines are made first, as the browser makes them before it asks the window to start
    // them: the window's own work is what the stall measures.
    QElapsedTimer making;
    making.start();
    for (const std::string& computer : computers)
        lines.append(501, 1501, 2501, computer, "203", "", "", "A:1", "13/12/2026 10:00:00", 1, 0).machineWide = 1;
    std::printf("%zu lines made in %lld ms\n", computers.size(), static_cast<long long>(making.elapsed()));

    QElapsedTimer total;
    qint64 started = 0;
    QTimer::singleShot(0, [&] {
        stalls.start();
        total.start();
        window->startPending();
        started = total.elapsed();
        QObject::connect(window, &CDialogAppliqOption::messagesShown, [&] {
            if (window->runningCount() == 0) QCoreApplication::quit();
        });
    });
    app.exec();
    const qint64 elapsed = total.elapsed();
    stalls.stop();

    int succeeded = 0;
    for (const auto& line : lines) succeeded += line->succeeded;
    std::ifstream log(logFile, std::ios::binary);
    const long logged = std::count(std::istreambuf_iterator<char>(log), {}, '\n');
    std::printf("lines: %zu (%d succeeded), rows: %d, log lines: %ld\n", computers.size(), succeeded,
                window->grid()->rowCount(), logged);
    std::printf("first group of rows shown and its lines started in %.3f s\n", started / 1000.0);
    std::printf("total time: %.3f s (%.0f lines/s)\n", elapsed / 1000.0,
                elapsed > 0 ? computers.size() * 1000.0 / elapsed : 0.0);
    stalls.print();
    std::printf("peak memory (VmHWM):%s\n", bench::peakMemory().c_str());
    delete window;
    queue.shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
