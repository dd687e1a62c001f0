/*
 * Walks the registries of a list of computers on worker threads, handing every key to a visitor
 * that the caller's factory makes for each computer, and carries the visitor's rows and questions
 * to the window's thread. start launches up to request.parallel workers, which take computers from
 * the shared next_ counter; each walks the start path, or the five roots in order, depth first
 * through walkKey. Rows collect in rows_ under mutex_ and reach rowsReady on the flush timer,
 * before each question and at the end. ask blocks a worker until runQuestions on the window's
 * thread answers it, or stop answers it with its whenStopped value; the last worker to end queues
 * workerEnded, which joins the threads and emits finished.
 */
#include "regedit/registry_walk.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <algorithm>

#include "platform/registry.h"
#include "regedit/registry_session.h"

namespace calimor::regedit {
namespace {

using namespace platform;

// Data texts are cut to this many characters.
constexpr std::size_t kTextLimit = 255;
// Past this many names a key's listing stops, as every registry listing of the program does.
constexpr std::size_t kListingLimit = 1000000;
// Rows reach the window at most this often.
constexpr int kFlushMs = 40;

// Only ASCII letters change; other bytes, including those of multi-byte characters, stay as they
// are.
char upperChar(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The roots walked when no key path is given, in this order.
const char* const kWalkedRoots[] = {"HKEY_LOCAL_MACHINE", "HKEY_USERS", "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                    "HKEY_CURRENT_CONFIG"};

}  // namespace

bool isLocalComputer(const std::string& name, const std::string& hostName) {
    // An empty name or LOCAL means this computer; otherwise the name must equal hostName ignoring
    // ASCII case.
    if (name.empty() || name == "LOCAL") return true;
    return upperAscii(name) == upperAscii(hostName);
}

std::string upperAscii(std::string text) {
    for (char& c : text) c = upperChar(c);
    return text;
}

std::string walkDataText(std::uint32_t type, const Bytes& data, char stringEnd) {
    std::string text;
    // Bytes are read from the last to the first, so little-endian numbers show their most
    // significant digit first: data 0A 00 00 00 gives 0x0000000A. Digits stop once the text
    // reaches the limit.
    if (shownInHex(type)) {
        static const char digits[] = "0123456789ABCDEF";
        text = "0x";
        for (auto it = data.rbegin(); it != data.rend() && text.size() < kTextLimit; ++it) {
            text += digits[*it >> 4];
            text += digits[*it & 15];
        }
    } else if (type == reg::MultiSz) {
        // Each string is followed by stringEnd, so the text ends with it; the loop stops once the
        // limit is reached and the cut below trims the excess.
        for (const auto& s : multiStrings(data)) {
            text += s;
            text += stringEnd;
            if (text.size() >= kTextLimit) break;
        }
    } else {
        text = textOf(data);
    }
    // The hex loop can pass the limit by one digit (254 characters plus two gives 256), and string
    // texts by more; all are cut to exactly kTextLimit.
    if (text.size() > kTextLimit) text.resize(kTextLimit);
    return text;
}

bool walkTextMatches(const std::string& candidate, const std::string& wanted, bool matchCase, bool wholeWord) {
    const std::string c = matchCase ? candidate : upperAscii(candidate);
    const std::string w = matchCase ? wanted : upperAscii(wanted);
    // wholeWord compares the whole text rather than words within it: "Run" matches "run" without
    // matchCase, but not "RunOnce".
    return wholeWord ? c == w : c.find(w) != std::string::npos;
}

bool WalkContext::stopped() const { return walk_.stop_.load(); }

void WalkContext::addRow(WalkRow row) { walk_.push(std::move(row)); }

int WalkContext::ask(std::function<int()> question, int whenStopped) {
    return walk_.ask(std::move(question), whenStopped);
}

RegistryWalk::RegistryWalk(Registry& registry, std::string hostName, QObject* parent)
    : QObject(parent), registry_(registry), hostName_(std::move(hostName)) {
    flush_.setInterval(kFlushMs);
    connect(&flush_, &QTimer::timeout, this, &RegistryWalk::deliverRows);
}

RegistryWalk::~RegistryWalk() {
    stop();
    joinWorkers();
}

// Refused while a walk runs; the threads of the previous walk, already ended, are joined first so
// workers_ can be refilled.
bool RegistryWalk::start(WalkRequest request, VisitorFactory factory) {
    if (running_) return false;
    joinWorkers();
    request_ = std::move(request);
    factory_ = std::move(factory);
    next_ = 0;
    keys_ = 0;
    stop_ = false;
    running_ = true;
    // At least one worker even with no computers, so the end still goes through workerEnded and
    // finished, and never more workers than computers: parallel 8 with 3 computers gives 3.
    const int count = std::max(1, std::min<int>(request_.parallel, int(request_.computers.size())));
    active_ = count;
    flush_.start();
    for (int i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
    return true;
}

// stop_ is set before the lock is taken, so a worker entering ask afterwards sees it and returns
// whenStopped at once; questions already waiting get their whenStopped answer and their workers
// are woken.
void RegistryWalk::stop() {
    stop_ = true;
    std::lock_guard lock(mutex_);
    for (auto& q : questions_) {
        q->answer = q->whenStopped;
        q->done = true;
    }
    questions_.clear();
    answered_.notify_all();
}

// Spins a local event loop, ignoring user input, until finished; queued rows and questions still
// reach the window meanwhile because the loop runs queued calls.
void RegistryWalk::waitForEnd() {
    if (!running_) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QEventLoop loop;
    connect(this, &RegistryWalk::finished, &loop, &QEventLoop::quit);
    if (running_) loop.exec(QEventLoop::ExcludeUserInputEvents);
    QGuiApplication::restoreOverrideCursor();
}

void RegistryWalk::joinWorkers() {
    for (auto& t : workers_) t.join();
    workers_.clear();
}

void RegistryWalk::work() {
    for (;;) {
        // Each worker takes the next index from the shared counter and stops at the first index
        // past the end or when stopped.
        const std::size_t index = next_++;
        if (index >= request_.computers.size() || stop_) break;
        walkComputer(request_.computers[index]);
    }
    // Queued to the window's thread; dropped if the walk is destroyed first.
    if (--active_ == 0) QMetaObject::invokeMethod(this, [this] { workerEnded(); }, Qt::QueuedConnection);
}

void RegistryWalk::walkComputer(const std::string& computer) {
    const bool local = isLocalComputer(computer, hostName_);
    // A local session gets an empty computer name and uses the predefined roots.
    RegistrySession session(registry_, local ? std::string() : computer, local);
    WalkContext context(*this, computer, session);
    std::unique_ptr<WalkVisitor> visitor = factory_(context);
    // A factory that gives no visitor skips this computer.
    if (!visitor) return;
    if (!request_.startPath.empty()) {
        KeyPath split;
        // A path that names no root has nothing to walk.
        if (!splitKeyPath(request_.startPath, &split)) return;
        std::string subKey = split.subKey;
        if (!subKey.empty() && subKey.back() == '\\') subKey.pop_back();
        walkRoot(context, *visitor, split.rootName, subKey);
        return;
    }
    for (const char* root : kWalkedRoots) {
        if (stop_) return;
        walkRoot(context, *visitor, root, std::string());
    }
}

void RegistryWalk::walkRoot(WalkContext& context, WalkVisitor& visitor, const std::string& rootName,
                            const std::string& subKey) {
    // The root is connected once for its whole branch.
    RegistrySession& session = context.session();
    KeyPath split;
    HKey root = HKeyNone;
    // A root that cannot be opened or connected is skipped without a report, and the walk goes on
    // with the next root.
    if (session.openRoot(rootName, &split, &root) != 0) return;
    walkKey(context, visitor, root, rootName, subKey);
    session.closeRoot(root);
}

void RegistryWalk::walkKey(WalkContext& context, WalkVisitor& visitor, HKey root, const std::string& rootName,
                           const std::string& subKey) {
    WalkKey key;
    key.computer = context.computer();
    key.rootName = rootName;
    key.subKey = subKey;
    KeyContents contents;
    HKey handle = HKeyNone;
    // A key that cannot be opened is skipped with its whole branch and never reaches the visitor.
    if (registry_.openKey(root, subKey, reg::KeyRead, &handle) != 0) return;
    EnumerateControl control;
    control.values = request_.readValues;
    control.stopped = [this] { return stop_.load(); };
    // The stop check is passed down so a long listing ends mid-key; the key is then still handed
    // to the visitor with what was read.
    enumerateKey(registry_, handle, kListingLimit, &contents, control);
    registry_.closeKey(handle);
    ++keys_;
    key.values.reserve(contents.values.size());
    for (ValueData& v : contents.values) {
        WalkValue value;
        // The text is made before the data is moved into the row.
        value.text = walkDataText(v.type, v.data, request_.stringEnd);
        value.name = std::move(v.name);
        value.type = v.type;
        value.data = std::move(v.data);
        key.values.push_back(std::move(value));
    }
    key.subKeys = std::move(contents.subKeys);
    visitor.key(context, key);
    // Depth first: each sub-key is announced to the visitor and then walked entirely before the
    // next one.
    for (const std::string& name : key.subKeys) {
        if (stop_) return;
        visitor.subKey(context, key, name);
        walkKey(context, visitor, root, rootName, key.childSubKey(name));
    }
}

void RegistryWalk::push(WalkRow row) {
    std::lock_guard lock(mutex_);
    rows_.push_back(std::move(row));
}

int RegistryWalk::ask(std::function<int()> question, int whenStopped) {
    auto q = std::make_shared<Question>();
    q->ask = std::move(question);
    q->whenStopped = whenStopped;
    std::unique_lock lock(mutex_);
    // Checked under the same lock stop takes, so a question is either refused here or answered by
    // stop, and none is left waiting.
    if (stop_) return whenStopped;
    questions_.push_back(q);
    QMetaObject::invokeMethod(this, [this] { runQuestions(); }, Qt::QueuedConnection);
    // The worker sleeps until runQuestions or stop sets done.
    answered_.wait(lock, [&] { return q->done; });
    return q->answer;
}

void RegistryWalk::runQuestions() {
    // A question runs a modal box, whose loop may deliver the call for the next question:
    // that call finds this one asking and leaves the rest to the loop below.
    if (asking_) return;
    asking_ = true;
    for (;;) {
        std::shared_ptr<Question> q;
        {
            std::lock_guard lock(mutex_);
            if (questions_.empty()) break;
            q = questions_.front();
            questions_.pop_front();
        }
        // Rows gathered so far are shown before the question's box opens.
        deliverRows();
        // A question taken after stop is answered with its whenStopped value without being asked.
        const int answer = stop_ ? q->whenStopped : q->ask();
        std::lock_guard lock(mutex_);
        q->answer = answer;
        q->done = true;
        answered_.notify_all();
    }
    asking_ = false;
}

void RegistryWalk::deliverRows() {
    std::vector<WalkRow> rows;
    {
        std::lock_guard lock(mutex_);
        rows.swap(rows_);
    }
    if (!rows.empty()) emit rowsReady(rows);
}

void RegistryWalk::workerEnded() {
    // Runs on the window's thread once the last worker's work() is ending, so the joins return
    // quickly; the remaining rows are delivered before finished.
    joinWorkers();
    flush_.stop();
    deliverRows();
    // Cleared before finished is emitted, so a handler of finished can start a new walk.
    running_ = false;
    emit finished();
}

}  // namespace calimor::regedit
