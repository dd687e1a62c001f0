#pragma once

#include <mutex>

#include "regedit/key_replacer.h"
#include "regedit/registry_walk.h"

class QWidget;

namespace calimor::regedit {

// The operation log as the workers of a walk share it: one line at a time.
class SharedLog {
public:
    explicit SharedLog(const CLogBdr& log) : log_(log) {}
    void append(const CLogBdr::Line& line) {
        std::lock_guard lock(mutex_);
        log_.append(line);
    }

private:
    const CLogBdr& log_;
    std::mutex mutex_;
};

// Replaces in the keys of one computer of a walk: each key's values go to a KeyReplacer on the
// computer's worker; its questions and error boxes are shown over `window` on the window's
// thread while only this worker waits, its rows go to the walk's result rows.
class ReplaceVisitor : public WalkVisitor, private ReplaceHost {
public:
    ReplaceVisitor(WalkContext& context, const ReplaceOptions& options, ReplaceJournal& journal, SharedLog& log,
                   QWidget* window);
    void key(WalkContext& context, const WalkKey& key) override;

private:
    bool confirm(const QString& text) override;
    void systemError(int code) override;
    void journalProblem(const QString& journalPath, int record, int line) override;
    void addRow(const ReplaceRow& row) override;
    void log(const CLogBdr::Line& line) override;
    bool stopping() const override;

    WalkContext& context_;
    SharedLog& log_;
    QWidget* window_;
    KeyReplacer replacer_;
};

}  // namespace calimor::regedit
