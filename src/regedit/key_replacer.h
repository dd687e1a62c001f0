#pragma once

// Replacing a text in the value data and value names of one key: data are written at once,
// name changes go through the journal and are made when all the key's values were seen. Runs
// on a worker; whatever needs the window (questions, error boxes, rows, log lines) goes through
// the host.

#include <QString>
#include <string>
#include <vector>

#include "regedit/log_bdr.h"
#include "regedit/registry_session.h"

namespace calimor::regedit {

class ReplaceJournal;
struct JournalRecord;

struct ReplaceOptions {
    std::string find;         // trimmed, not empty
    std::string replacement;  // as typed, not empty
    bool values = true;
    bool data = true;
    bool wholeWord = false;
    bool matchCase = false;
    bool confirm = false;
};

struct ReplaceRow {
    QString computer, key, value, data;
};

class ReplaceHost {
public:
    virtual ~ReplaceHost() = default;
    // "Do you want to replace %s?" with `text`; true only for Yes.
    virtual bool confirm(const QString& text) = 0;
    // The system's text of a registry error code, in an error box.
    virtual void systemError(int code) = 0;
    // A journal record that did not read back as it was written; its name change is not made.
    virtual void journalProblem(const QString& journalPath, int record, int line) = 0;
    virtual void addRow(const ReplaceRow& row) = 0;
    virtual void log(const CLogBdr::Line& line) = 0;
    virtual bool stopping() const = 0;
};

class KeyReplacer {
public:
    KeyReplacer(ReplaceOptions options, ReplaceJournal& journal, ReplaceHost& host);

    // The values of the key `keyPath` (root name, backslash, sub-key path) of the session's
    // computer, shown as `computer` in rows and log lines. Stops between values when the host
    // is stopping; the name changes found so far are still made.
    void process(const RegistrySession& session, const QString& computer, const std::string& keyPath,
                 const std::vector<ValueData>& values);

private:
    // A name change with what the journal's six lines cannot hold: the exact names, the type
    // and the bytes.
    struct Move {
        std::string oldName, newName;
        std::uint32_t type = 0;
        Bytes data;
    };
    void replaceData(const RegistrySession& session, const QString& computer, const std::string& keyPath,
                     const ValueData& value, const QString& shownName, std::string* text, Bytes* data);
    void applyMoves(const RegistrySession& session, const std::vector<JournalRecord>& written,
                    const std::vector<Move>& moves);
    void applyMove(const RegistrySession& session, const JournalRecord& record, const Move& move);
    void logLine(const JournalRecord& r, const QString& value, const QString& content, int access,
                 const QString& oldValue, int result);
    int writeMoved(const RegistrySession& session, const std::string& keyPath, const Move& move);

    ReplaceOptions options_;
    ReplaceJournal& journal_;
    ReplaceHost& host_;
};

}  // namespace calimor::regedit
