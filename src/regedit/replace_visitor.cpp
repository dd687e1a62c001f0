/*
 * Lets a KeyReplacer run inside a walk. key() hands each walked key's values, the session, the
 * computer name and the display path to the replacer. The host callbacks send questions and error
 * boxes through WalkContext::ask to the window's thread, send rows to the walk's result rows, and
 * send log lines through the SharedLog.
 */
#include "regedit/replace_visitor.h"

#include <QMessageBox>

#include "regedit/reg_messages.h"
#include "regedit/rovane_strings.h"

namespace calimor::regedit {
namespace {

constexpr int kInfoCaption = 1200;
constexpr int kReplaceQuestion = 32866;
constexpr int kJournalProblem = 1201;

}  // namespace

ReplaceVisitor::ReplaceVisitor(WalkContext& context, const ReplaceOptions& options, ReplaceJournal& journal,
                               SharedLog& log, QWidget* window)
    : context_(context), log_(log), window_(window), replacer_(options, journal, *this) {}

void ReplaceVisitor::key(WalkContext& context, const WalkKey& key) {
    std::vector<ValueData> values;
    values.reserve(key.values.size());
    // Name, type and bytes are copied; the walk's text form is not used.
    for (const WalkValue& v : key.values) values.push_back({v.name, v.type, v.data});
    replacer_.process(context.session(), QString::fromStdString(context.computer()), key.displayPath(), values);
}

bool ReplaceVisitor::confirm(const QString& text) {
    QWidget* window = window_;
    // window and text are captured by copy because the lambda runs on the window's thread; a walk
    // stopped before the question is shown counts as a no.
    return context_.ask([window, text] {
        return int(RegMessages::confirm(window, rs(kInfoCaption), rformat(kReplaceQuestion, {text})));
    }, 0) != 0;
}

void ReplaceVisitor::systemError(int code) {
    QWidget* window = window_;
    // The answer is ignored; once the walk is stopped, the box is not shown.
    context_.ask([window, code] {
        RegMessages::systemError(window, code);
        return 0;
    }, 0);
}

void ReplaceVisitor::journalProblem(const QString& journalPath, int record, int line) {
    QWidget* window = window_;
    context_.ask([=] {
        RegMessages::error(window, rformat(kJournalProblem, {QString::number(record), journalPath, QString::number(line)}));
        return 0;
    }, 0);
}

void ReplaceVisitor::addRow(const ReplaceRow& row) {
    context_.addRow({row.computer.toStdString(), row.key.toStdString(), row.value.toStdString(), row.data.toStdString()});
}

// SharedLog serialises the appends coming from several workers.
void ReplaceVisitor::log(const CLogBdr::Line& line) { log_.append(line); }

bool ReplaceVisitor::stopping() const { return context_.stopped(); }

}  // namespace calimor::regedit
