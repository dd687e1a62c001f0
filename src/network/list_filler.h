#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <cstddef>
#include <string>
#include <vector>

class QListWidget;

namespace calimor {

// Appends many entries to a list widget a block at a time, one block at each turn of the event
// loop, so that a list of tens of thousands of entries never stops the window painting or
// answering. Each entry gets `icon` and `picture` (item data under Qt::UserRole). start()
// adds the first block itself, so a list of one block is whole when it returns; finished() is
// emitted once, after the last block; stop() ends the filling without it.
class ListFiller : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kBlock = 512;

    ListFiller(QListWidget* list, std::vector<std::string> names, const QIcon& icon, int picture,
               QObject* parent = nullptr);

    void start();
    void stop();
    bool running() const { return running_; }
    std::size_t added() const { return next_; }

signals:
    void finished();

private:
    void addBlock();

    QPointer<QListWidget> list_;
    std::vector<std::string> names_;
    QIcon icon_;
    int picture_;
    std::size_t next_ = 0;
    bool running_ = false;
};

}  // namespace calimor
