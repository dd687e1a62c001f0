/*
 * Fills the list kBlock entries at a time and queues the next block with a zero-delay timer, so
 * the event loop runs between blocks. With 1200 names, start() adds 512, the next turn adds 512
 * more, and the third turn adds 176 and emits finished(). running_ ignores a second start() and
 * lets stop() end the filling. next_ is never reset, so a later start() carries on where it
 * stopped. If the list widget is destroyed, the guarded pointer turns null and the filling ends
 * without finished().
 */
#include "network/list_filler.h"

#include <QListWidget>
#include <QTimer>
#include <algorithm>

namespace calimor {

ListFiller::ListFiller(QListWidget* list, std::vector<std::string> names, const QIcon& icon,
                       int picture, QObject* parent)
    : QObject(parent), list_(list), names_(std::move(names)), icon_(icon), picture_(picture) {}

void ListFiller::start() {
    if (running_) return;
    running_ = true;
    addBlock();  // a short list is in at once
}

void ListFiller::stop() { running_ = false; }

void ListFiller::addBlock() {
    if (!running_) return;
    if (!list_) {
        running_ = false;
        return;
    }
    // The end is clamped to the names' size, so the last block may be short and an empty list adds
    // nothing.
    const std::size_t end = std::min(names_.size(), next_ + kBlock);
    for (; next_ < end; ++next_) {
        auto* item = new QListWidgetItem(icon_, QString::fromStdString(names_[next_]));
        item->setData(Qt::UserRole, picture_);
        list_->addItem(item);
    }
    if (next_ < names_.size()) {
        // The filler is the timer's context, so a pending block is not run once the filler is
        // destroyed.
        QTimer::singleShot(0, this, &ListFiller::addBlock);
        return;
    }
    running_ = false;
    emit finished();
}

}  // namespace calimor
