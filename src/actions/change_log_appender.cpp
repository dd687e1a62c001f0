#include "actions/change_log_appender.h"

#include "actions/change_log.h"

namespace calimor {

ChangeLogAppender::ChangeLogAppender(std::string path, std::function<void(int)> written)
    : path_(std::move(path)), written_(std::move(written)) {}

ChangeLogAppender::~ChangeLogAppender() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ChangeLogAppender::append(std::string text, int lines) {
    if (text.empty()) return;
    {
        std::lock_guard lock(mutex_);
        waiting_ += text;
        waitingLines_ += lines;
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
}

void ChangeLogAppender::waitUntilWritten() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && !writing_; });
}

void ChangeLogAppender::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty()) return;  // stopping, with everything written
        std::string text;
        text.swap(waiting_);
        const int lines = waitingLines_;
        waitingLines_ = 0;
        writing_ = true;
        lock.unlock();
        appendLogText(path_, text);
        if (written_) written_(lines);
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

}  // namespace calimor
