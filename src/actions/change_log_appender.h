#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace calimor {

// Appends to one change log file on a thread of its own, so that a slow disk never holds up
// the window that logs. Texts are written in the order they were given, each as it was given
// (whole lines), several at once when they queue up; `written` is called on the writing
// thread after each write with the number of lines it held, whether or not the file could be
// opened (a log that cannot be written loses its lines silently, as a direct append would).
class ChangeLogAppender {
public:
    ChangeLogAppender(std::string path, std::function<void(int lines)> written);
    // Waits until everything given is written.
    ~ChangeLogAppender();
    ChangeLogAppender(const ChangeLogAppender&) = delete;
    ChangeLogAppender& operator=(const ChangeLogAppender&) = delete;

    const std::string& path() const { return path_; }
    // `text` holds `lines` formatted log lines.
    void append(std::string text, int lines);
    // Returns once every text given so far is in the file.
    void waitUntilWritten();

private:
    void run();

    const std::string path_;
    const std::function<void(int)> written_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string waiting_;  // given and not taken by the writer yet
    int waitingLines_ = 0;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;  // started with the first text
};

}  // namespace calimor
