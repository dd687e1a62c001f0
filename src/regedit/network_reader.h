#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace calimor::regedit {

// Network readings of one window, each on a thread of its own, so that the window's thread
// never waits on a computer and keeps painting and answering. A reading's work runs on its
// thread and gives back a reply, which runs on the window's thread. Replies that come after
// the reader is gone are dropped; the reading itself runs to its end.
//
//     reader->read([platform, domain] {
//         std::vector<ServerInfo101> entries;                         // on the thread
//         const int rc = platform->network().serverEnum(101, sv::All, domain, &entries);
//         return [this, rc, entries] { show(rc, entries); };          // on the window's thread
//     });
class NetworkReader : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void()>;
    using Work = std::function<Reply()>;

    explicit NetworkReader(QObject* parent = nullptr);
    ~NetworkReader() override;

    void read(Work work);
    // Readings whose reply has not run yet.
    int pending() const { return pending_; }
    // Threads of every reader still running, those of readers gone included.
    static int running();
    // Waits, the window's thread painting but taking no input, until no reading runs: the
    // network the readings use may then go.
    static void waitForAll();

signals:
    // No reading is under way any more; sent just before the last reply runs.
    void idle();

private:
    struct Link;
    void deliver(Reply reply);

    std::shared_ptr<Link> link_;
    int pending_ = 0;
};

}  // namespace calimor::regedit
