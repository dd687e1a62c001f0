/*
 * Runs each reading on a detached thread and hands its reply back through a queued call to the
 * reader. A shared Link lets the thread find its reader: the destructor clears the owner under the
 * link's mutex, and the thread posts its reply under the same mutex, so a reply is either queued
 * to a live reader or dropped. A process-wide counter of running threads is what waitForAll polls.
 */
#include "regedit/network_reader.h"

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <thread>

namespace calimor::regedit {

namespace {
// Shared by every reader; raised before a thread starts and lowered only after its reply was
// posted or dropped.
std::atomic<int> g_running{0};
}  // namespace

// What a reading's thread knows of its reader: cleared, under the lock, when the reader goes.
struct NetworkReader::Link {
    std::mutex mutex;
    NetworkReader* owner = nullptr;
};

NetworkReader::NetworkReader(QObject* parent) : QObject(parent), link_(std::make_shared<Link>()) {
    link_->owner = this;
}

NetworkReader::~NetworkReader() {
    std::lock_guard lock(link_->mutex);
    link_->owner = nullptr;
}

int NetworkReader::running() { return g_running.load(); }

void NetworkReader::waitForAll() {
    if (running() == 0) return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
        if (running() == 0) loop.quit();
    });
    // The counter is checked every 20 ms; user input is held back meanwhile.
    poll.start(20);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void NetworkReader::read(Work work) {
    ++pending_;
    ++g_running;
    std::thread([link = link_, work = std::move(work)] {
        Reply reply;
        try {
            reply = work();
        } catch (...) {
            reply = nullptr;  // the reading gave nothing; its reply still ends the wait
        }
        {
            std::lock_guard lock(link->mutex);
            if (NetworkReader* owner = link->owner)
                QMetaObject::invokeMethod(
                    owner, [owner, reply = std::move(reply)]() mutable { owner->deliver(std::move(reply)); },
                    Qt::QueuedConnection);
        }
        // Lowered after the lock is released, so once waitForAll sees zero, no thread will touch a
        // reader or the work's captures again.
        --g_running;
    }).detach();
}

void NetworkReader::deliver(Reply reply) {
    if (--pending_ == 0) emit idle();
    if (reply) reply();
}

}  // namespace calimor::regedit
