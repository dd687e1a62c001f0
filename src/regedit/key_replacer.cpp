/*
 * Replaces a search text in the value data and value names of one key. process walks the values
 * once: matching text data is rewritten and logged at once by replaceData, while matching names
 * are only gathered, as journal records and moves kept in two index-aligned vectors. applyMoves
 * then writes the records to the journal and reads them back, and hands each record that came back
 * unchanged to applyMove, which writes the new name and deletes the old one, in the reverse order
 * when the names differ only in case. Every question, error box, result row and log line goes
 * through the host.
 */
#include "regedit/key_replacer.h"

#include "platform/win32_types.h"
#include "regedit/registry_walk.h"
#include "regedit/replace_journal.h"
#include "regedit/replace_text.h"
#include "regedit/rovane_strings.h"

namespace calimor::regedit {
namespace {

using namespace platform;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Compares through upperAscii, so only ASCII letters are folded.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return upperAscii(a) == upperAscii(b);
}

// Types whose moved name is logged with its data text.
bool logsDataOfMove(std::uint32_t type) {
    return type == reg::Binary || type == reg::Dword || type == reg::MultiSz;
}

}  // namespace

// The journal and the host are held by reference and must outlive the replacer.
KeyReplacer::KeyReplacer(ReplaceOptions options, ReplaceJournal& journal, ReplaceHost& host)
    : options_(std::move(options)), journal_(journal), host_(host) {}

void KeyReplacer::process(const RegistrySession& session, const QString& computer, const std::string& keyPath,
                          const std::vector<ValueData>& values) {
    // With neither names nor data to change, the key is left alone and no journal is written.
    if (!options_.values && !options_.data) return;
    const QString defaultName = rs(rstr::DefaultName);
    std::vector<JournalRecord> records;
    std::vector<Move> moves;
    for (const ValueData& value : values) {
        if (host_.stopping()) break;
        // Rows and log lines show the default value under the localized default name.
        const QString shownName = value.name.empty() ? defaultName : q(value.name);
        // text and data start as the value's current content; replaceData updates both when its
        // write succeeds, so a later name move carries the replaced data and not the old bytes.
        std::string text = replace::dataText(value.type, value.data);
        Bytes data = value.data;
        // Only text kinds of data are searched; other types can still have their names changed
        // below.
        if (options_.data && replace::isTextKind(value.type) &&
            walkTextMatches(text, options_.find, options_.matchCase, options_.wholeWord))
            replaceData(session, computer, keyPath, value, shownName, &text, &data);
        // The default value has no name to change.
        if (!options_.values || value.name.empty() ||
            !walkTextMatches(value.name, options_.find, options_.matchCase, options_.wholeWord))
            continue;
        const std::string asked = options_.wholeWord || options_.matchCase ? value.name : upperAscii(value.name);
        // A No from the host skips this name only; the other values are still processed.
        if (options_.confirm && !host_.confirm(q(asked))) continue;
        const std::string newName = replace::replaceAll(value.name, options_.find, options_.replacement, options_.matchCase);
        // records[i] and moves[i] describe the same change, and applyMoves relies on that pairing
        // when it looks up a read-back record number in both.
        records.push_back({newName, typeName(value.type), text, value.name, computer.toStdString(), keyPath});
        moves.push_back({value.name, newName, value.type, std::move(data)});
    }
    // Nothing reaches the journal when no name matched.
    if (!records.empty()) applyMoves(session, records, moves);
}

void KeyReplacer::replaceData(const RegistrySession& session, const QString& computer, const std::string& keyPath,
                              const ValueData& value, const QString& shownName, std::string* text, Bytes* data) {
    // The question shows the data text in capitals unless the search matches case.
    const std::string compared = options_.matchCase ? *text : upperAscii(*text);
    if (options_.confirm && !host_.confirm(q(replace::shownText(compared)))) return;
    const std::string newText = replace::replaceAll(*text, options_.find, options_.replacement, options_.matchCase);
    const Bytes bytes = replace::textKindBytes(value.type, newText, value.data);
    // Written under the value's own name: the default value keeps its empty name.
    const int rc = session.setValue(keyPath, value.name, value.type, bytes);
    CLogBdr::Line line{computer,          q(keyPath), shownName, q(replace::shownText(newText)), rstr::Modification,
                       QString(),         q(replace::shownText(*text)), rstr::Success};
    // On failure the host shows the error and logs a Failure line, no row is added, and text and
    // data keep their old content for any name move of this value.
    if (rc != 0) {
        host_.systemError(rc);
        line.result = rstr::Failure;
        host_.log(line);
        return;
    }
    // The row's data column shows the new text, taken from the log line.
    host_.addRow({computer, q(keyPath), shownName, line.content});
    host_.log(line);
    *text = newText;
    *data = bytes;
}

void KeyReplacer::applyMoves(const RegistrySession& session, const std::vector<JournalRecord>& written,
                             const std::vector<Move>& moves) {
    // All of the key's records are written in one pass and read back before any name is touched.
    const ReplaceJournal::ReadBack back = journal_.writeAndReadBack(written);
    // A journal that cannot be written leaves the key's names as they are.
    if (!back.opened) return;
    // Problems that could not be tied to a readable record are reported one by one; their changes
    // are never made.
    for (const auto& problem : back.problems) host_.journalProblem(q(journal_.path()), problem.record, problem.line);
    for (const auto& [number, record] : back.records) {
        const std::size_t n = std::size_t(number);
        if (n >= written.size() || asReadBack(written[n]) != record) {
            host_.journalProblem(q(journal_.path()), number, number * 6 + 1);
            continue;
        }
        // written[n] and moves[n] are the same change because process filled both vectors
        // together.
        applyMove(session, written[n], moves[n]);
    }
}

// Computer and key come from the journal record; the old content column stays empty.
void KeyReplacer::logLine(const JournalRecord& r, const QString& value, const QString& content, int access,
                          const QString& oldValue, int result) {
    host_.log({q(r.computer), q(r.keyPath), value, content, access, oldValue, QString(), result});
}

// The moved bytes are the replaced data when replaceData changed this value.
int KeyReplacer::writeMoved(const RegistrySession& session, const std::string& keyPath, const Move& move) {
    return session.setValue(keyPath, move.newName, move.type, move.data);
}

void KeyReplacer::applyMove(const RegistrySession& session, const JournalRecord& r, const Move& m) {
    // Binary, DWORD and multi-string moves log their data text; other types log an empty content.
    const bool withData = logsDataOfMove(m.type);
    const QString newName = q(m.newName), oldName = q(m.oldName);
    const QString content = withData ? q(replace::shownText(r.dataText)) : QString();
    // A failed write is logged differently by type: with data as a Delete failure after the error
    // box, otherwise as a Modification failure before it.
    auto writeFailed = [&](int rc) {
        if (withData) {
            host_.systemError(rc);
            logLine(r, newName, content, rstr::Delete, oldName, rstr::Failure);
        } else {
            logLine(r, newName, QString(), rstr::Modification, oldName, rstr::Failure);
            host_.systemError(rc);
        }
    };
    // Success adds a row with an empty data column and logs a Modification.
    auto moved = [&] {
        host_.addRow({q(r.computer), q(r.keyPath), newName, QString()});
        logLine(r, newName, content, rstr::Modification, oldName, rstr::Success);
    };
    if (sameIgnoringCase(m.oldName, m.newName)) {
        // The registry takes both spellings for one value: the old one goes first, and the
        // value is put back under it when the new spelling cannot be written.
        if (int rc = session.deleteValue(r.keyPath, m.oldName); rc != 0) {
            writeFailed(rc);
            return;
        }
        if (int rc = writeMoved(session, r.keyPath, m); rc != 0) {
            writeFailed(rc);
            if (int back = session.setValue(r.keyPath, m.oldName, m.type, m.data); back != 0) host_.systemError(back);
            return;
        }
        moved();
        return;
    }
    // For names that differ beyond case, the new name is written first, so the value exists under
    // one name or the other at every step.
    if (int rc = writeMoved(session, r.keyPath, m); rc != 0) {
        writeFailed(rc);
        return;
    }
    // If the old name cannot be deleted, the new copy is deleted again, leaving the key with only
    // its old name; a failure of that deletion is shown too.
    if (int rc = session.deleteValue(r.keyPath, m.oldName); rc != 0) {
        if (withData)
            logLine(r, newName, content, rstr::Delete, oldName, rstr::Failure);
        else
            host_.log({q(r.computer), q(r.keyPath), oldName, QString(), rstr::Modification, QString(), QString(),
                       rstr::Failure});
        host_.systemError(rc);
        if (int back = session.deleteValue(r.keyPath, m.newName); back != 0) host_.systemError(back);
        return;
    }
    moved();
}

}  // namespace calimor::regedit
