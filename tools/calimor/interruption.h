#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace calimor::cli {

// The first interrupt (Ctrl-C) or termination request asks the run to stop, through `onStop`
// on the event loop's thread: lines still waiting are not started, lines being applied end
// before their next step, and every line that reached a computer is still logged. A second
// one ends the program at once.
class Interruption {
public:
    explicit Interruption(std::function<void()> onStop);
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

private:
    std::function<void()> onStop_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace calimor::cli
