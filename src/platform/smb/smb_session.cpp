#include "platform/smb/smb_session.h"

#include <algorithm>

#include "platform/interface_thread.h"
#include "platform/smb/smb_errors.h"
#include "platform/smb/smb_pipe.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {

namespace {

std::int64_t nowTicks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// A request may first reach the computer (connection, negotiation, logon, share), then make
// its call: the worker's own time-outs end it before this, unless the library hangs.
int requestDeadlineMs(const SmbSettings& settings) { return settings.callTimeoutMs + settings.connectTimeoutMs; }

std::atomic<std::uint64_t> allRequests{0};
std::atomic<std::uint64_t> allWorkers{0};

}  // namespace

std::uint64_t workerRequestsSent() { return allRequests.load(); }
std::uint64_t workersStarted() { return allWorkers.load(); }

std::unique_ptr<WorkerProcess> startLoggedOnWorker(const SmbSettings& settings, const std::string& host,
                                                   const Logon& logon, int* error) {
    auto process = WorkerProcess::start(workerProgramPath(settings.workerProgram), error);
    if (!process) return nullptr;
    worker::FrameWriter request;
    request.u16(std::uint16_t(worker::Op::Logon));
    request.u8(logon.kerberos ? 1 : 0);
    request.text(logon.principal);
    request.text(logon.kerberos ? std::string_view() : std::string_view(logon.credentials.domain));
    request.text(logon.kerberos ? std::string_view() : std::string_view(logon.credentials.user));
    request.text(logon.kerberos ? std::string_view() : std::string_view(logon.credentials.password));
    request.text(host);
    request.text(settings.configFile);
    request.u32(std::uint32_t(settings.callTimeoutMs));
    request.u16(settings.port);
    WorkerAnswer answer;
    int rc = process->call(request.data(), requestDeadlineMs(settings), &answer);
    worker::wipeBytes(request.data());
    if (rc == 0) rc = answer.win32;
    *error = rc;
    if (rc != 0) return nullptr;
    ++allWorkers;
    return process;
}

ComputerHealth::ComputerHealth(const SmbSettings& settings)
    : silentMemoryMs_(settings.silentMemoryMs), stallMs_(settings.stallMs) {}

void ComputerHealth::requestStarted(WorkerProcess* worker) {
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    if (inFlight_++ == 0) waitingSince_ = now;
    waiting_.push_back({worker, now});
}

void ComputerHealth::requestEnded(WorkerProcess* worker, bool answered) {
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    --inFlight_;
    auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.worker == worker; });
    if (answered) {
        waitingSince_ = now;
        answeredOnce_ = true;
        if (it != waiting_.end()) answerTimes_[answers_++ % answerTimes_.size()] = now - it->since;
    }
    if (it != waiting_.end()) waiting_.erase(it);
}

void ComputerHealth::rememberSilent(int code) {
    if (silentMemoryMs_ <= 0) return;
    std::lock_guard lock(mutex_);
    silentCode_ = code;
    silentUntil_ = Clock::now() + std::chrono::milliseconds(silentMemoryMs_);
}

int ComputerHealth::refusal() {
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    if (now < silentUntil_) return silentCode_;
    if (stallMs_ <= 0 || inFlight_ == 0 || now - waitingSince_ < std::chrono::milliseconds(stallMs_)) return 0;
    // Stalled: the waiting requests end now rather than at their time-outs (their workers are
    // still registered here, so still unreaped), and the computer is taken as silent.
    for (const Waiting& w : waiting_)
        if (w.worker) w.worker->abandon();
    if (silentMemoryMs_ > 0) {
        silentCode_ = err::Timeout;
        silentUntil_ = now + std::chrono::milliseconds(silentMemoryMs_);
    }
    return err::Timeout;
}

int ComputerHealth::waitRefusal() {
    if (int refused = refusal(); refused != 0) return refused;
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    if (stallMs_ <= 0 || inFlight_ == 0 || !answeredOnce_) return 0;
    Clock::duration slowest{};
    for (std::size_t i = 0; i < std::min(answers_, answerTimes_.size()); ++i)
        slowest = std::max(slowest, answerTimes_[i]);
    const Clock::duration patience = std::min<Clock::duration>(std::max<Clock::duration>(10 * slowest, std::chrono::seconds(2)),
                                                               std::chrono::milliseconds(stallMs_));
    return now - waitingSince_ >= patience ? int(err::Timeout) : 0;
}

bool ComputerHealth::answering() const {
    const auto now = Clock::now();
    const auto quiet = std::chrono::milliseconds(stallMs_ > 0 ? std::min(stallMs_, 1000) : 1000);
    std::lock_guard lock(mutex_);
    return answeredOnce_ && now >= silentUntil_ && (inFlight_ == 0 || now - waitingSince_ < quiet);
}

ComputerSession::ComputerSession(std::string host, const SmbSettings& settings,
                                 std::shared_ptr<CredentialStore> credentials, std::shared_ptr<ComputerHealth> health)
    : host_(std::move(host)),
      settings_(settings),
      credentials_(std::move(credentials)),
      health_(health ? std::move(health) : std::make_shared<ComputerHealth>(settings)),
      lastUse_(nowTicks()) {}

ComputerSession::~ComputerSession() {
    std::lock_guard<std::timed_mutex> lock(mutex_);
    dropWorker();
}

std::chrono::steady_clock::time_point ComputerSession::lastUse() const {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastUse_.load()));
}

std::string ComputerSession::url(std::string_view encodedPath) const {
    std::string u = "smb://" + host_ + "/";
    u += encodedPath;
    return u;
}

void ComputerSession::dropWorker() {
    pipes_.clear();
    worker_.reset();
    ++generation_;
}

int ComputerSession::prepareWorker() {
    if (worker_ && worker_->alive() && !rebuild_) return 0;
    dropWorker();
    rebuild_ = false;
    // Credentials may be asked here (the user's answer can take a while): only this
    // computer's calls wait for it.
    if (int rc = credentials_->logon(host_, &logon_); rc != 0) return rc;
    int rc = 0;
    worker_ = startLoggedOnWorker(settings_, host_, logon_, &rc);
    logon_.credentials.wipe();  // the worker has them; the store keeps the run's copy
    if (!worker_) {
        // The logon touches no network: a worker that hangs or dies on it is broken.
        if (rc == err::Timeout || rc == err::RpcCallFailed) health_->rememberSilent(rc);
        return rc;
    }
    ++generation_;
    return 0;
}

int ComputerSession::checkReachable() {
    const auto now = std::chrono::steady_clock::now();
    if (!probeFirst_ && now - lastUse() < std::chrono::seconds(settings_.reprobeAfterIdleSeconds)) return 0;
    if (probeFirst_ && now < unreachableUntil_) return err::BadNetPath;
    const int probe = probeSmbPort(host_, settings_.port, settings_.connectTimeoutMs);
    if (probe > 0) {
        probeFirst_ = true;
        unreachableUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings_.unreachableMemoryMs);
        return err::BadNetPath;
    }
    // A name this machine cannot resolve may still be found by the worker; its answer was
    // remembered (unreachableUntil_) when it failed.
    if (probe == 0) probeFirst_ = false;
    return 0;
}

int ComputerSession::attempt(const std::function<int()>& call) {
    int rc = health_->refusal();
    if (rc == 0) rc = checkReachable();
    if (rc == 0) rc = prepareWorker();
    if (rc == 0) rc = call();
    return rc;
}

int ComputerSession::withWorker(const std::function<int()>& call) {
    noteNetworkCall("smb: a computer's session");
    CredentialStore::Use use(*credentials_);
    if (int refused = health_->refusal(); refused != 0) return refused;
    std::unique_lock<std::timed_mutex> lock(mutex_, std::defer_lock);
    // Another call has the session: wait for it, unless the computer stops answering meanwhile.
    while (!lock.try_lock_for(std::chrono::milliseconds(100)))
        if (int refused = health_->waitRefusal(); refused != 0) return refused;
    int rc = attempt(call);
    // A refused account: the store asks once more in this round (or answers 1326 at once), and
    // the call is made again with the new answer.
    if (rc == err::LogonFailure && rebuild_) rc = attempt(call);
    if (rc == err::BadNetPath || rc == 64 || rc == err::Timeout) probeFirst_ = true;
    // Unreachable, the name included: the computer's next calls answer at once for a while.
    if (rc == err::BadNetPath && settings_.unreachableMemoryMs > 0 &&
        std::chrono::steady_clock::now() >= unreachableUntil_)
        unreachableUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings_.unreachableMemoryMs);
    lastUse_.store(nowTicks());
    return rc;
}

int ComputerSession::ask(const worker::FrameWriter& request, WorkerAnswer* answer) {
    if (!worker_ || !worker_->alive()) return err::RpcCallFailed;
    ++requests_;
    ++allRequests;
    health_->requestStarted(worker_.get());
    const int rc = worker_->call(request.data(), requestDeadlineMs(settings_), answer);
    health_->requestEnded(worker_.get(), rc == 0 && answer->win32 != err::Timeout);
    if (rc != 0) {
        // Hung (and ended) or dead: this computer answers at once for a while.
        worker_.reset();
        ++generation_;
        health_->rememberSilent(rc);
        return rc;
    }
    if (answer->win32 == err::LogonFailure) {
        credentials_->logonFailed(logon_);
        rebuild_ = true;
    }
    // The library's own time-out: the computer took the connection and stopped answering.
    if (answer->win32 == err::Timeout) health_->rememberSilent(err::Timeout);
    return answer->win32;
}

int ComputerSession::withPipe(std::string_view pipeName, const std::function<int(Pipe&)>& call) {
    if (pipeName.empty() || pipeName.find_first_of("/\\") != std::string_view::npos) return err::InvalidName;
    return withWorker([&] {
        auto it = pipes_.find(pipeName);
        if (it != pipes_.end() && it->second->generation() != generation_) {
            pipes_.erase(it);
            it = pipes_.end();
        }
        if (it == pipes_.end()) {
            worker::FrameWriter request;
            request.u16(std::uint16_t(worker::Op::PipeOpen));
            request.text(pipeName);
            WorkerAnswer answer;
            if (int rc = ask(request, &answer); rc != 0) return rc;
            auto in = answer.reader();
            const std::uint32_t id = in.u32();
            if (!in.ok()) return int(err::RpcCallFailed);
            it = pipes_.emplace(std::string(pipeName), std::make_unique<WorkerPipe>(*this, id, generation_)).first;
        }
        const int rc = call(*it->second);
        if (it->second->generation() != generation_) {
            pipes_.erase(it);
        } else if (it->second->broken() || it->second->lostSync) {
            worker::FrameWriter close;
            close.u16(std::uint16_t(worker::Op::PipeClose));
            close.u32(it->second->id());
            pipes_.erase(it);
            WorkerAnswer ignored;
            ask(close, &ignored);
        }
        return rc;
    });
}

}  // namespace calimor::platform::smb
