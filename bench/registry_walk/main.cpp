// Keys walked per second by the registry walk of the search and replace windows, and the cost
// of filling their result list.
//
//   bench_registry_walk [computers] [keys per computer]
// A temporary lab of generated computers (default 6, each with about 110 keys of three values
// under HKLM\SOFTWARE\Bench) is walked one computer at a time and 40 at once, first with no
// delay, then with 2 ms per registry call as a network adds. With CALIMOR_PEERS_ENV naming the
// Samba peers' peers.env, HKEY_LOCAL_MACHINE and HKEY_USERS of the peers are walked as well.
// Last, 100,000 rows of 20 computers go into a shown result list in batches of 250.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine_peers.h"
#include "platform/lab/lab.h"
#include "platform/lab/lab_platform.h"
#include "regedit/registry_walk.h"
#include "regedit/walk_result_model.h"

using namespace calimor;
using namespace calimor::regedit;

namespace {

// Counts what it sees and compares every value, as a search does.
class CountingVisitor : public WalkVisitor {
public:
    void key(WalkContext& context, const WalkKey& key) override {
        for (const WalkValue& v : key.values)
            if (walkTextMatches(v.text, "NEEDLE", false, false)) context.addRow({context.computer(), key.displayPath(), v.name, v.text});
    }
};

struct Figure {
    long keys = 0;
    double seconds = 0;
};

Figure walk(platform::Registry& registry, const std::string& host, const std::vector<std::string>& computers,
            const std::string& path, int parallel) {
    RegistryWalk w(registry, host);
    bool done = false;
    QObject::connect(&w, &RegistryWalk::finished, [&] { done = true; });
    WalkRequest request;
    request.computers = computers;
    request.startPath = path;
    request.parallel = parallel;
    QElapsedTimer timer;
    timer.start();
    w.start(request, [](WalkContext&) { return std::make_unique<CountingVisitor>(); });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return {long(w.keysWalked()), double(timer.nsecsElapsed()) / 1e9};
}

void print(const char* what, const Figure& f) {
    std::printf("%-46s %7ld keys in %7.2f s: %9.0f keys/s\n", what, f.keys, f.seconds, double(f.keys) / f.seconds);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int computers = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
    const int keys = argc > 2 ? std::max(10, std::atoi(argv[2])) : 100;

    QTemporaryDir folder;
    std::string error;
    auto lab = platform::lab::Lab::open(folder.filePath("lab.db").toStdString(), true, &error);
    if (!lab || !lab->addDomain("BENCH", &error)) {
        std::fprintf(stderr, "lab: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> names;
    for (int c = 0; c < computers; ++c) {
        platform::lab::ComputerRecord record;
        record.name = "PC" + std::to_string(100 + c);
        record.domain = "BENCH";
        if (!lab->addComputer(record, &error)) {
            std::fprintf(stderr, "lab: %s\n", error.c_str());
            return 1;
        }
        names.push_back(record.name);
        // Ten keys of ten keys of keys/100 keys.
        const int leaves = std::max(1, keys / 100);
        for (int a = 0; a < 10; ++a)
            for (int b = 0; b < 10; ++b)
                for (int l = 0; l < leaves; ++l) {
                    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench\\A" + std::to_string(a) + "\\B" +
                                            std::to_string(b) + "\\L" + std::to_string(l);
                    for (const char* value : {"one", "two", "three"})
                        lab->setValue(record.name, key, value, 1, std::string("some text of a value") + '\0', &error);
                }
    }
    auto platform = platform::lab::makeLabPlatform(lab);
    const std::string host = platform->host().computerName();
    std::printf("lab: %d computers, %d keys each below HKLM\\SOFTWARE\\Bench, 3 values a leaf key\n", computers,
                int(walk(platform->registry(), host, {names.front()}, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench", 1).keys));
    print("lab, one computer at a time", walk(platform->registry(), host, names, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench", 1));
    print("lab, 40 at once", walk(platform->registry(), host, names, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench", 40));
    for (const auto& name : names) lab->setComputerField(name, "latency", "2", &error);
    print("lab, 2 ms a call, one computer at a time", walk(platform->registry(), host, names, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench", 1));
    print("lab, 2 ms a call, 40 at once", walk(platform->registry(), host, names, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench", 40));

    const char* envPath = std::getenv("CALIMOR_PEERS_ENV");
    if (envPath && *envPath && std::filesystem::exists(envPath)) {
        try {
            const peers::PeersEnv env = peers::PeersEnv::read(envPath);
            auto smb = peers::makePeersPlatform(env);
            std::vector<std::string> peerNames;
            for (const auto& peer : env.peers) peerNames.push_back(peer.address);
            walk(smb->registry(), smb->host().computerName(), peerNames, "HKEY_LOCAL_MACHINE\\SOFTWARE", 40);  // sessions made
            print("Samba peers, HKLM and HKU, one at a time", walk(smb->registry(), smb->host().computerName(), peerNames, "", 1));
            print("Samba peers, HKLM and HKU, all at once", walk(smb->registry(), smb->host().computerName(), peerNames, "", 40));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "peers: %s\n", e.what());
        }
    } else {
        std::printf("Samba peers: set CALIMOR_PEERS_ENV to a running peers.env to walk them\n");
    }

    // The result list: 100,000 rows of 20 computers, batches of 250 as the walk hands them over.
    WalkResultModel model;
    QTreeView view;
    view.setModel(&model);
    view.setUniformRowHeights(true);
    view.setRootIsDecorated(false);
    view.resize(800, 500);
    view.show();
    QElapsedTimer total;
    total.start();
    double slowest = 0;
    int row = 0;
    for (int batch = 0; batch < 400; ++batch) {
        std::vector<WalkRow> rows;
        for (int i = 0; i < 250; ++i, ++row)
            rows.push_back({"PC" + std::to_string(100 + (row * 7) % 20), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Key" + std::to_string(row),
                            "value", "data " + std::to_string(row)});
        QElapsedTimer one;
        one.start();
        model.addRows(rows);
        QCoreApplication::processEvents();  // the list repaints as it would between batches
        slowest = std::max(slowest, double(one.nsecsElapsed()) / 1e6);
    }
    std::printf("result list: %d rows in %.2f s, slowest batch of 250 with its repaint %.1f ms\n", model.rowCount(),
                double(total.nsecsElapsed()) / 1e9, slowest);
    return 0;
}
