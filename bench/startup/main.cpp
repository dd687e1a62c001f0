// bench_startup [--keep]
//
// Starts the main window as the program does (profile values, catalog, lab network, tool
// windows, shown and painted once) on two profiles made for the run, then closes it as the
// user does, and prints for each the time to the first painted window and the time of the close:
//   - a fresh profile (the fixed cost of a start-up);
//   - the largest profile files a user could have: 50,000 lines of open selections, 20,000
//     names in the default computer list, 1,000,000 state lines, and a personal actions file
//     that is a link to /dev/zero.
// Each profile is started twice (the first start also makes the lab), each start in a process
// of its own. The messages the start-up gives are answered and listed. Times are wall time and
// the processor time of the window's thread. --keep leaves the profiles in place.

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "actions/action_list.h"
#include "app/action_store.h"
#include "app/main_frame.h"
#include "app/network_choice.h"
#include "app/program_values.h"
#include "app/tool_windows.h"
#include "platform/platform.h"
#include "workspace/messages.h"

using namespace calimor;
namespace fs = std::filesystem;

namespace {

constexpr int kSelectionLines = 50000;
constexpr int kLinesPerTab = 500;
constexpr int kComputers = 20000;
constexpr int kStateLines = 1000000;

std::string configOf(const std::string& profile) { return profile + "/Ostrel/Calimor/Config"; }

// The ids of the catalog's actions, so that every selection line has a row.
std::vector<int> catalogIds(const std::string& profile) {
    qputenv("CALIMOR_PROFILE", QByteArray::fromStdString(profile));
    ProgramValues values = establishProgramValues(CALIMOR_PROGRAM_FOLDER, "PC");
    copyCatalogIntoConfig(values);
    CatalogBinding catalog;
    CListeOption actions;
    fillActionList(values, catalog, actions);
    std::vector<int> ids;
    for (const ActionRecord& record : actions)
        if (record.personal == 0 && record.display != 0) ids.push_back(record.id);
    return ids;
}

void writeLargeFiles(const std::string& profile, const std::vector<int>& ids) {
    const std::string config = configOf(profile);
    fs::create_directories(config + "/View");
    {
        std::ofstream out(config + "/Select_Sav.ini", std::ios::binary);
        for (int i = 0; i < kSelectionLines; ++i) {
            if (i % kLinesPerTab == 0) out << "<Select>\r\n";
            const int id = ids.empty() ? 100 + i % 300 : ids[static_cast<std::size_t>(i) % ids.size()];
            out << "13/12/2026 10:00:00;" << id << ";" << 1000 + id << ";" << 2000 + id << ";WS"
                << i % kComputers << ",WS" << (i + 1) % kComputers << ";203;A:1\r\n";
        }
    }
    {
        std::ofstream out(config + "/Sel_sta.sta", std::ios::binary);
        for (int i = 0; i < kComputers; ++i) out << "WS" << i << "\r\n";
    }
    {
        std::ofstream out(config + "/View/Sta_Act.ini", std::ios::binary);
        for (int i = 0; i < kStateLines; ++i) out << 100000 + i << "#64\r\n";
    }
    fs::create_symlink("/dev/zero", config + "/My_Act.csv");
}

std::string sizeOf(const std::string& path) {
    std::error_code error;
    const auto bytes = fs::file_size(path, error);
    return error ? std::string("-") : std::to_string(bytes / 1024) + " KiB";
}

// Processor time of the window's thread so far, in milliseconds (the machine may be shared:
// wall time alone would count the others' work too; workers reading the network are not counted).
long long processorMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// One start and close in this process; prints "<start ms> <close ms> <start processor ms>
// <close processor ms>" on its last line.
int startOnce(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    const long long processorAtStart = processorMs();
    QApplication app(argc, argv);
    ProgramValues values = establishProgramValues(CALIMOR_PROGRAM_FOLDER, {});
    copyCatalogIntoConfig(values);
    NetworkChoice network = openNetwork(values, {});
    if (!network.platform) {
        std::fprintf(stderr, "no network: %s\n", network.error.c_str());
        return 1;
    }
    values.localComputerName = network.platform->host().computerName();
    for (int i = 0; i < 8; ++i) Messages::setNextAnswer(QMessageBox::Ok);
    CListeOption actions;
    qint64 started = 0;
    long long startProcessor = 0, closeProcessor = 0;
    {
        CMainFrame frame(values, actions, network.platform.get(), nullptr, {});
        ToolWindows::install(frame);
        frame.show();
        // The first paint, and the messages the start-up posted.
        QApplication::processEvents();
        frame.repaint();
        QApplication::processEvents();
        started = clock.elapsed();
        startProcessor = processorMs() - processorAtStart;
        for (const Messages::Asked& asked : Messages::asked())
            std::printf("    message: %s\n", asked.text.toUtf8().constData());
        clock.restart();
        closeProcessor = processorMs();
        frame.close();
    }
    const qint64 closed = clock.elapsed();
    closeProcessor = processorMs() - closeProcessor;
    std::printf("%lld %lld %lld %lld\n", static_cast<long long>(started), static_cast<long long>(closed),
                startProcessor, closeProcessor);
    return 0;
}

void runProfile(const char* program, const char* label, const std::string& profile) {
    std::printf("%s\n", label);
    for (int run = 1; run <= 2; ++run) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("CALIMOR_PROFILE", QString::fromStdString(profile));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(program, {"--once"});
        child.waitForFinished(-1);
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        if (lines.isEmpty()) {
            std::printf("  start %d failed\n", run);
            continue;
        }
        for (int i = 0; i + 1 < lines.size(); ++i) std::printf("%s\n", lines[i].toUtf8().constData());
        const QStringList figures = lines.back().split(' ');
        std::printf("  start %d: window painted after %s ms (processor %s ms), closed in %s ms (processor %s ms)\n",
                    run, figures.value(0).toUtf8().constData(), figures.value(2).toUtf8().constData(),
                    figures.value(1).toUtf8().constData(), figures.value(3).toUtf8().constData());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::string(argv[1]) == "--once") return startOnce(argc, argv);

    QCoreApplication app(argc, argv);
    char pattern[] = "/tmp/calimor-bench-startup-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string folder = pattern;
    const std::string fresh = folder + "/fresh";
    const std::string large = folder + "/large";
    fs::create_directories(fresh);
    fs::create_directories(large);
    const std::vector<int> ids = catalogIds(large);
    writeLargeFiles(large, ids);
    const std::string config = configOf(large);
    std::printf("large profile: Select_Sav.ini %d lines (%s), Sel_sta.sta %d names (%s), "
                "Sta_Act.ini %d lines (%s), My_Act.csv -> /dev/zero; %zu catalog actions\n",
                kSelectionLines, sizeOf(config + "/Select_Sav.ini").c_str(), kComputers,
                sizeOf(config + "/Sel_sta.sta").c_str(), kStateLines,
                sizeOf(config + "/View/Sta_Act.ini").c_str(), ids.size());

    runProfile(argv[0], "fresh profile", fresh);
    runProfile(argv[0], "large profile", large);
    std::printf("large profile after its runs: Select_Sav.ini %s, Sta_Act.ini %s, My_Act.csv %s\n",
                sizeOf(config + "/Select_Sav.ini").c_str(), sizeOf(config + "/View/Sta_Act.ini").c_str(),
                fs::is_symlink(config + "/My_Act.csv") ? "still the link" : "replaced");
    if (argc > 1 && std::string(argv[1]) == "--keep")
        std::printf("profiles kept in %s\n", folder.c_str());
    else
        fs::remove_all(folder);
    return 0;
}
