#include "regedit/rovane_strings.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <iterator>

namespace calimor::regedit {
namespace {

struct Entry {
    int number;
    const char* texts[5];  // in the order of Language
};

constexpr Entry kTable[] = {
#include "resources/rovane_strings.inc"
};

constexpr bool sortedUnique() {
    for (std::size_t i = 1; i < std::size(kTable); ++i)
        if (kTable[i - 1].number >= kTable[i].number) return false;
    return true;
}
static_assert(sortedUnique(), "rovane_strings.inc must be sorted by number without repeats");

const Entry* lookup(int number) {
    auto it = std::lower_bound(std::begin(kTable), std::end(kTable), number,
                               [](const Entry& e, int n) { return e.number < n; });
    return it != std::end(kTable) && it->number == number ? it : nullptr;
}

}  // namespace

Language currentLanguage() {
    switch (QLocale().language()) {
    case QLocale::English: return Language::English;
    case QLocale::German: return Language::German;
    case QLocale::Spanish: return Language::Spanish;
    case QLocale::Italian: return Language::Italian;
    default: return Language::French;
    }
}

QString rs(int number, Language language) {
    const Entry* e = lookup(number);
    return e ? QString::fromUtf8(e->texts[static_cast<int>(language)]) : QString();
}

QString rs(int number) { return rs(number, currentLanguage()); }

bool hasRovaneString(int number) { return lookup(number) != nullptr; }

QString rformat(int number, const QStringList& args) {
    const QString format = rs(number);
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar k = format[i + 1];
            if (k == QLatin1Char('s') || k == QLatin1Char('d')) {
                if (next < args.size()) out += args[next];
                ++next;
                ++i;
                continue;
            }
            if (k == QLatin1Char('%')) {
                out += c;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace calimor::regedit
