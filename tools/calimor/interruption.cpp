/*
 * Turns SIGINT and SIGTERM into a call of onStop on the Qt event loop. The handler only writes one
 * byte to a pipe, and a socket notifier on the pipe's read end drains it and calls onStop.
 */
#include "interruption.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace calimor::cli {
namespace {

int wakeFds[2] = {-1, -1};

extern "C" void onSignal(int signal) {
    const char byte = 1;
    const ssize_t ignored = ::write(wakeFds[1], &byte, 1);
    (void)ignored;
    std::signal(signal, SIG_DFL);  // the next one ends the program
}

}  // namespace

Interruption::Interruption(std::function<void()> onStop) : onStop_(std::move(onStop)) {
    // The pipe is created once and shared by every Interruption. If creating it fails, no notifier
    // or handler is installed.
    if (wakeFds[0] < 0 && ::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(wakeFds[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        while (::read(wakeFds[0], bytes, sizeof bytes) > 0) {
        }
        if (onStop_) onStop_();
    });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

Interruption::~Interruption() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

}  // namespace calimor::cli
