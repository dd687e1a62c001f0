#pragma once

// The walk over the registries of several computers that the search and replace windows run.
//
// What it does
// - Walks the computers of a list, several at once on worker threads of its own (at most
//   `WalkRequest::parallel`, 40 like the program's job queue), each computer by one worker.
//   Computers are started in list order.
// - On one computer it walks from the root and sub-key path of `WalkRequest::startPath`
//   (one trailing backslash of the sub-key path dropped), or, when the path is empty, from the
//   roots HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and
//   HKEY_CURRENT_CONFIG in this order. Keys are walked depth first, sub-keys in the order the
//   registry enumerates them.
// - A computer is local when its name is empty, "LOCAL", or the name of the computer the
//   program runs on (isLocalComputer); a local computer is reached through the predefined
//   roots, another one through a connection to each root. A root that cannot be connected and a
//   key that cannot be opened are skipped without a word (a remote computer offers only
//   HKEY_LOCAL_MACHINE and HKEY_USERS: the three other roots are skipped that way).
// - Every value is read whole, whatever its size (WalkValue::data holds its exact bytes);
//   WalkValue::text is the data text the windows compare: the tree's form without the decimal
//   of a number, the strings of a multi-string each followed by `WalkRequest::stringEnd`, cut
//   to 255 characters (walkDataText).
// - For each key it calls the computer's visitor: key() once the key has been read (its values
//   when WalkRequest::readValues, then its sub-key names), then for each sub-key in order
//   subKey() and the walk of that sub-key. The stop flag is checked after every value read and
//   every sub-key walked; a stopped walk ends at the next check.
//
// Threads
// - start(), stop(), waitForEnd() and the signals belong to the window's thread; the window
//   never waits on the network (waitForEnd waits in a local event loop that keeps painting).
// - A visitor is made by the factory on its computer's worker and used only there. Through its
//   WalkContext it reaches the computer's registry session (to write what it changes), adds
//   result rows (handed to the window's thread in batches, rowsReady, in the order added for
//   one computer), and asks the user questions: ask() runs the question on the window's thread,
//   one question at a time, while only the asking worker waits.
// - finished() comes once every worker has ended and every row has been handed over.

#include <QObject>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "regedit/value_texts.h"

namespace calimor::platform {
class Registry;
}

namespace calimor::regedit {

class RegistrySession;
class RegistryWalk;

// Whether `name` stands for the computer the program runs on (`hostName`): empty, "LOCAL" or
// that name (computer names compare without regard to case).
bool isLocalComputer(const std::string& name, const std::string& hostName);
// The data text the search and replace windows compare (see above).
std::string walkDataText(std::uint32_t type, const Bytes& data, char stringEnd = ' ');
// Upper-cases the letters a to z only.
std::string upperAscii(std::string text);
// The windows' comparison: with `wholeWord` the candidate must equal the text to find, without
// it the text must occur in the candidate. Without `matchCase` both sides are upper-cased first
// (a to z only).
bool walkTextMatches(const std::string& candidate, const std::string& wanted, bool matchCase, bool wholeWord);

// One row of a result list.
struct WalkRow {
    std::string computer, key, value, data;
};

struct WalkValue {
    std::string name;  // as enumerated, empty for the default value
    std::uint32_t type = 0;
    Bytes data;        // the exact bytes
    std::string text;  // walkDataText of the data
};

struct WalkKey {
    std::string computer;  // as given in the list
    std::string rootName;  // "HKEY_LOCAL_MACHINE" ...
    std::string subKey;    // empty for the root itself
    std::vector<WalkValue> values;     // in enumeration order (none unless asked for)
    std::vector<std::string> subKeys;  // in enumeration order

    // What the result lists show: root name, a backslash and the sub-key path.
    std::string displayPath() const { return rootName + "\\" + subKey; }
    // The path the registry session takes (the root name alone for a root).
    std::string path() const { return subKey.empty() ? rootName : rootName + "\\" + subKey; }
    // The sub-key path of a sub-key of this key.
    std::string childSubKey(const std::string& name) const { return subKey.empty() ? name : subKey + "\\" + name; }
};

// What a visitor reaches on its computer's worker.
class WalkContext {
public:
    WalkContext(RegistryWalk& walk, std::string computer, RegistrySession& session)
        : walk_(walk), computer_(std::move(computer)), session_(session) {}

    const std::string& computer() const { return computer_; }
    // The computer's registry; calls wait on the network (this is the worker).
    RegistrySession& session() const { return session_; }
    bool stopped() const;
    // Adds a result row; rows reach the window in batches.
    void addRow(WalkRow row);
    // Runs `question` on the window's thread (rows added so far are handed over first) and
    // gives its answer; `whenStopped` when the walk is stopped before the question is shown.
    int ask(std::function<int()> question, int whenStopped);

private:
    RegistryWalk& walk_;
    std::string computer_;
    RegistrySession& session_;
};

class WalkVisitor {
public:
    virtual ~WalkVisitor() = default;
    // A key has been read.
    virtual void key(WalkContext& context, const WalkKey& key) = 0;
    // `name`, a sub-key of `parent`, is walked next.
    virtual void subKey(WalkContext& context, const WalkKey& parent, const std::string& name) {
        (void)context, (void)parent, (void)name;
    }
};

struct WalkRequest {
    static constexpr int kDefaultParallel = 40;
    std::vector<std::string> computers;  // in list order
    std::string startPath;               // empty: the five roots
    bool readValues = true;
    char stringEnd = ' ';
    int parallel = kDefaultParallel;
};

class RegistryWalk : public QObject {
    Q_OBJECT
public:
    // Called on the computer's worker; may answer null to skip the computer.
    using VisitorFactory = std::function<std::unique_ptr<WalkVisitor>(WalkContext&)>;

    RegistryWalk(platform::Registry& registry, std::string hostName, QObject* parent = nullptr);
    // Stops a walk still running and waits for its workers.
    ~RegistryWalk() override;

    // False (and nothing started) while a walk runs.
    bool start(WalkRequest request, VisitorFactory factory);
    // Sets the stop flag; questions not shown yet are answered with their `whenStopped`.
    void stop();
    bool running() const { return running_; }
    bool stopRequested() const { return stop_.load(); }
    // Waits, painting, with user input left for later, until the walk has finished.
    void waitForEnd();

    // Keys read since the walk started (all workers).
    std::int64_t keysWalked() const { return keys_.load(); }

signals:
    void rowsReady(const std::vector<calimor::regedit::WalkRow>& rows);
    void finished();

private:
    friend class WalkContext;
    struct Question {
        std::function<int()> ask;
        int whenStopped = 0;
        int answer = 0;
        bool done = false;
    };

    void work();
    void walkComputer(const std::string& computer);
    void walkRoot(WalkContext& context, WalkVisitor& visitor, const std::string& rootName, const std::string& subKey);
    void walkKey(WalkContext& context, WalkVisitor& visitor, platform::HKey root, const std::string& rootName,
                 const std::string& subKey);
    void push(WalkRow row);
    int ask(std::function<int()> question, int whenStopped);
    void deliverRows();
    void runQuestions();
    void workerEnded();
    void joinWorkers();

    platform::Registry& registry_;
    std::string hostName_;
    WalkRequest request_;
    VisitorFactory factory_;
    std::vector<std::thread> workers_;
    std::atomic<std::size_t> next_{0};
    std::atomic<int> active_{0};
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> keys_{0};
    bool running_ = false;
    bool asking_ = false;
    QTimer flush_;

    std::mutex mutex_;  // guards what follows
    std::condition_variable answered_;
    std::vector<WalkRow> rows_;
    std::deque<std::shared_ptr<Question>> questions_;
};

}  // namespace calimor::regedit
