/*
 * Prints result records on standard output in tab or JSON form, draws a progress counter on
 * standard error, and writes messages there. Each printed line is flushed at once, so a script
 * reading the output sees each result as it ends.
 */
#include "output.h"

#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace calimor::cli {
namespace {

// Used only for the tab form; JSON escapes these characters itself.
std::string flat(std::string value) {
    for (char& c : value)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return value;
}

}  // namespace

Record& Record::text(std::string name, std::string value) {
    fields.push_back({std::move(name), Kind::Text, std::move(value), 0});
    return *this;
}

Record& Record::number(std::string name, long long value) {
    fields.push_back({std::move(name), Kind::Number, {}, value});
    return *this;
}

Record& Record::flag(std::string name, bool value) {
    fields.push_back({std::move(name), Kind::Flag, {}, value ? 1 : 0});
    return *this;
}

void Output::print(const Record& record) const {
    std::string line;
    if (json_) {
        QJsonObject object;
        for (const Record::Field& f : record.fields) {
            const QString name = QString::fromStdString(f.name);
            if (f.kind == Record::Kind::Text) object.insert(name, QString::fromStdString(f.text));
            else if (f.kind == Record::Kind::Number) object.insert(name, double(f.number));
            else object.insert(name, f.number != 0);
        }
        line = QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    } else {
        for (const Record::Field& f : record.fields) {
            if (!line.empty()) line += '\t';
            // In the tab form, flags print as 1 or 0, the same way as numbers.
            line += f.kind == Record::Kind::Text ? flat(f.text) : std::to_string(f.number);
        }
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

Progress::Progress(std::string what) : what_(std::move(what)), terminal_(::isatty(STDERR_FILENO) == 1) {}

Progress::~Progress() {
    // The progress line is erased when the object is destroyed, so later output starts on a clean
    // line.
    if (shown_) std::fputs("\r\033[K", stderr);
}

void Progress::show(int done, int total) {
    if (!terminal_) return;
    shown_ = true;
    std::fprintf(stderr, "\r%s: %d/%d\033[K", what_.c_str(), done, total);
    std::fflush(stderr);
}

void complain(const std::string& text) { std::fprintf(stderr, "calimor: %s\n", text.c_str()); }

}  // namespace calimor::cli
