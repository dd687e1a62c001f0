// The editor window's branch files: the registry's own save and restore of a branch, and
// registry text files written and read through the registry seam.

#include <QFile>
#include <QSaveFile>
#include <QTreeWidget>
#include <algorithm>

#include "platform/error_text.h"
#include "regedit/dialog_bdr.h"
#include "regedit/reg_messages.h"
#include "regedit/reg_text.h"
#include "regedit/registry_session.h"
#include "regedit/registry_worker.h"
#include "regedit/rovane_strings.h"

namespace calimor::regedit {
namespace {

// Text files larger than this are not read.
constexpr qint64 kTextFileLimit = 256 * 1024 * 1024;
// Values and sub-keys of one key written to a text file at most (the search's bound).
constexpr std::size_t kExportedItemLimit = 1000000;

// Converts a std::string read as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

QString branchFilter() {
    return QStringLiteral("%1 (*.reg);;%2 (*.*)").arg(rs(rstr::RegistryFiles), rs(rstr::AllFiles));
}

QString textFilter() {
    // Both filters match the same extensions; only the labels differ.
    return QStringLiteral("%1 (*.reg);;%2 (*.*)").arg(rs(rstr::TextFilesKind), rs(rstr::AllFiles));
}

// Every key of a branch with its values, parents before children; paths that could not be
// read go to `failed`, and so do keys not read whole (with 234, more data).
void collectBranch(const RegistrySession& session, const std::string& path, std::vector<ExportedKey>* keys,
                   std::vector<std::pair<std::string, int>>* failed) {
    // Each key reads at most kExportedItemLimit values and sub-keys. A failed connection takes
    // priority over a failed open, and a key that fails is left out along with its whole branch.
    const KeyContents contents = session.readKey(path, {}, kExportedItemLimit);
    if (const int rc = contents.connectError ? contents.connectError : contents.openError; rc != 0) {
        failed->emplace_back(path, rc);
        return;
    }
    // A key that was cut short is still exported with what was read, and is also listed as a
    // failure.
    if (contents.valuesCut || contents.subKeysCut) failed->emplace_back(path, platform::err::MoreData);
    keys->push_back({path, contents.values});
    std::vector<std::string> names = contents.subKeys;
    // Sub-keys are sorted by byte value, unlike the tree's case-insensitive order; recursing after
    // pushing the parent keeps parents before children.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) collectBranch(session, path + "\\" + name, keys, failed);
}

// Runs one parsed operation. Deleting a value or key that is already missing counts as success,
// and deleting a root or a path that does not split is refused with access denied.
int applyOperation(const RegistrySession& session, const RegOperation& op) {
    switch (op.kind) {
    case RegOperation::CreateKey: return session.createKey(op.keyPath);
    case RegOperation::SetValue: return session.setValue(op.keyPath, op.name, op.type, op.data);
    case RegOperation::DeleteValue: {
        const int rc = session.deleteValue(op.keyPath, op.name);
        return rc == platform::err::FileNotFound ? 0 : rc;
    }
    case RegOperation::DeleteKey: {
        KeyPath split;
        if (!splitKeyPath(op.keyPath, &split) || split.subKey.empty()) return platform::err::AccessDenied;
        int first = 0;
        const int rc = session.deleteBranch(op.keyPath, [&](const std::string&, int code) {
            if (!first) first = code;
        });
        if (rc == platform::err::FileNotFound) return 0;  // already gone
        // The first code from a sub-path is preferred over the overall result: an overall X with a
        // first sub-path failure Y returns Y.
        return rc ? (first ? first : rc) : 0;
    }
    }
    return 0;
}

}  // namespace

// The key that holds the current item: a value designates its key, a key the key above it.
QString CDialogBdr::branchTargetPath() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item) return {};
    // A value gives its key, and a key gives the key above it.
    if (QTreeWidgetItem* parent = item->parent()) return keyPathOf(parent).trimmed();
    // For a top-level item shown under prefix "HKEY_LOCAL_MACHINE\SOFTWARE\", this gives
    // "HKEY_LOCAL_MACHINE\SOFTWARE"; without a prefix, it gives the root's own name.
    if (!prefix_.isEmpty()) return prefix_.chopped(1).trimmed();
    return item->text(0).trimmed();
}

void CDialogBdr::exportBranch() {
    const QString path = branchTargetPath();
    KeyPath split;
    if (path.isEmpty() || !splitKeyPath(path.toStdString(), &split)) return;
    // A root cannot be saved as a branch; the error names it.
    if (split.subKey.empty()) {
        RegMessages::error(this, rformat(rstr::CannotExport, {q(split.rootName)}));
        return;
    }
    const QString file = RegFileDialogs::saveFileName(this, branchFilter(), QStringLiteral("reg")).trimmed();
    if (file.isEmpty()) return;
    RegistrySession& session = *session_;
    const std::string p = path.toStdString(), f = file.toStdString();
    const int rc = worker_->run([&] { return session.saveKey(p, f); });
    if (rc != 0) RegMessages::systemError(this, rc);
}

void CDialogBdr::importBranch() {
    const QString path = branchTargetPath();
    KeyPath split;
    if (path.isEmpty() || !splitKeyPath(path.toStdString(), &split)) return;
    const QString file = RegFileDialogs::openFileName(this, branchFilter(), QStringLiteral("reg")).trimmed();
    if (file.isEmpty()) return;
    RegistrySession& session = *session_;
    const std::string p = path.toStdString(), f = file.toStdString();
    const int rc = worker_->run([&] { return session.restoreKey(p, f); });
    if (rc != 0) {
        RegMessages::systemError(this, rc);
        return;
    }
    // The key restored is the one above the selection.
    QTreeWidgetItem* item = tree_->currentItem();
    // A top-level item has no parent in the tree, so it is reread itself.
    rereadIfExpanded(item && item->parent() ? item->parent() : item);
}

void CDialogBdr::exportText() {
    // Unlike the branch commands, which use the key above, text export uses the selected key
    // itself, or a value's key.
    QTreeWidgetItem* key = currentKey();
    if (!key) return;
    const QString path = keyPathOf(key);
    const QString file = RegFileDialogs::saveFileName(this, textFilter(), QStringLiteral("reg")).trimmed();
    if (file.isEmpty()) return;
    RegistrySession& session = *session_;
    const std::string p = path.toStdString();
    std::vector<ExportedKey> keys;
    std::vector<std::pair<std::string, int>> failed;
    worker_->run([&] { collectBranch(session, p, &keys, &failed); });
    // If nothing could be read, the first failure's code is shown, or file-not-found when there
    // were none.
    if (keys.empty()) {
        RegMessages::systemError(this, failed.empty() ? platform::err::FileNotFound : failed.front().second);
        return;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file unchanged.
    QSaveFile out(file);
    const std::string bytes = writeRegText(keys);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) ||
        !out.commit()) {
        RegMessages::error(this, rformat(rstr::CannotWriteFile, {file + QStringLiteral(": ") + out.errorString()}));
        return;
    }
    if (!failed.empty()) {
        // Keys that could not be read, or not whole, are not in the file as they are: say which.
        QStringList lines;
        for (const auto& [failedPath, code] : failed)
            lines << rformat(rstr::KeyError, {q(failedPath), code == platform::err::MoreData
                                                                 ? rs(rstr::KeyNotWhole)
                                                                 : q(platform::systemErrorText(code))});
        RegMessages::error(this, lines.join(QLatin1Char('\n')));
    }
}

void CDialogBdr::importText() {
    const QString file = RegFileDialogs::openFileName(this, textFilter(), QStringLiteral("reg")).trimmed();
    if (file.isEmpty()) return;
    QFile in(file);
    // Files over 256 MiB are refused with the same message as files that cannot be opened.
    if (!in.open(QIODevice::ReadOnly) || in.size() > kTextFileLimit) {
        RegMessages::error(this, rformat(rstr::CannotReadFile, {file}));
        return;
    }
    const QByteArray content = in.readAll();
    std::vector<RegOperation> operations;
    RegTextError error;
    // The whole file is parsed before anything is applied, so a parse error changes nothing.
    if (!parseRegText(std::string_view(content.constData(), std::size_t(content.size())), &operations, &error)) {
        const QString reason = error.line > 0 ? rformat(rstr::LineError, {QString::number(error.line), rs(error.reason)})
                                              : rs(error.reason);
        RegMessages::error(this, rformat(rstr::NothingImported, {reason}));
        return;
    }
    RegistrySession& session = *session_;
    struct Outcome {
        std::size_t done = 0;
        int code = 0;
    };
    const Outcome outcome = worker_->run([&] {
        Outcome o;
        // Operations are applied in file order and stop at the first failure; those before it stay
        // applied.
        for (; o.done < operations.size(); ++o.done)
            if ((o.code = applyOperation(session, operations[o.done])) != 0) break;
        return o;
    });
    if (outcome.code != 0) {
        const RegOperation& failedOp = operations[outcome.done];
        // If operations 0 to 2 succeed and 3 fails, the message gives operation 3's source line,
        // the error text, 3 done, and operation 2's line; with none done, it gives 0.
        const int before = outcome.done ? operations[outcome.done - 1].line : 0;
        RegMessages::error(this, rformat(rstr::ImportStopped,
                                         {QString::number(failedOp.line), q(platform::systemErrorText(outcome.code)),
                                          QString::number(outcome.done), QString::number(before)}));
    } else {
        int keys = 0, values = 0;
        for (const auto& op : operations)
            (op.kind == RegOperation::CreateKey || op.kind == RegOperation::DeleteKey ? keys : values)++;
        RegMessages::information(this, rformat(rstr::Imported, {QString::number(keys), QString::number(values)}));
    }
    // Rereads the current key only if it is expanded.
    refresh();
}

}  // namespace calimor::regedit
