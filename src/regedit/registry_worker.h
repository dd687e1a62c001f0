#pragma once

#include <functional>
#include <optional>
#include <type_traits>

class QWidget;

namespace calimor::regedit {

// Runs registry calls of the editor on a worker thread while the window's thread keeps
// painting: the caller waits in a local event loop that leaves user input for later, with the
// wait cursor shown, so commands keep their order and the editor stays modal and alive.
class RegistryWorker {
public:
    RegistryWorker() = default;
    RegistryWorker(const RegistryWorker&) = delete;
    RegistryWorker& operator=(const RegistryWorker&) = delete;

    template <class F>
    auto run(F work) -> decltype(work()) {
        using R = decltype(work());
        if constexpr (std::is_void_v<R>) {
            runOnWorker(std::function<void()>(std::move(work)));
        } else {
            std::optional<R> result;
            runOnWorker([&] { result.emplace(work()); });
            return std::move(*result);
        }
    }

    // Calls made so far (for tests and figures).
    int calls() const { return calls_; }

private:
    void runOnWorker(std::function<void()> work);
    int calls_ = 0;
};

}  // namespace calimor::regedit
