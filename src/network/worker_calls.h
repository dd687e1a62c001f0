#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>

namespace calimor::engine {
class JobQueue;
class QtMessageSink;
}  // namespace calimor::engine

namespace calimor {

// Network work of a window, done on workers of the program's job queue so that the window's
// thread never waits on a computer. A call's work runs on a worker and gives back a reply,
// which runs on the window's thread. A reply that comes after this object is gone is dropped.
//
//     calls->call([&files, path] {
//         std::string data;
//         const int rc = readWholeFile(files, path, &data);   // on a worker
//         return [this, rc, data] { show(rc, data); };        // on the window's thread
//     });
class WorkerCalls : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void()>;
    using Work = std::function<Reply()>;

    WorkerCalls(engine::JobQueue& queue, QObject* parent = nullptr);
    ~WorkerCalls() override;

    // Queues the work; false (and nothing done) when the queue is stopping.
    bool call(Work work);
    // Calls queued whose reply has not run yet.
    int pending() const { return pending_; }

signals:
    // No call is under way any more; sent just before the last reply runs.
    void idle();

protected:
    bool event(QEvent* event) override;

private:
    struct Replies;
    engine::JobQueue& queue_;
    std::shared_ptr<engine::QtMessageSink> sink_;
    std::shared_ptr<Replies> replies_;
    int next_ = 1;
    int pending_ = 0;
};

}  // namespace calimor
