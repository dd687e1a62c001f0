// The readers of the profile files (personal actions, states, change log, selections, tag
// settings, search history, computer lists) on any bytes. Besides not failing, what a reader
// makes of a file must survive being written and read again: writing what was read a second
// time gives the same bytes as the first time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "actions/action_list.h"
#include "actions/change_log.h"
#include "actions/selection_file.h"
#include "actions/tag_file.h"
#include "actions/text_file.h"
#include "fuzz_support.h"
#include "platform/computer_list.h"

using namespace calimor;

namespace {

// A file written from what was read, whose first text starts with the bytes of a byte order
// mark (garbage such as FF FE taken as a date or a name), reads as another encoding: not
// comparable.
bool startsWithMark(std::string_view written) {
    return written.substr(0, 2) == "\xFF\xFE" || written.substr(0, 2) == "\xFE\xFF" ||
           written.substr(0, 3) == "\xEF\xBB\xBF";
}

std::string personalAgain(const std::string& from, const std::string& to) {
    CListeOption list;
    list.readPersonal(from, fuzz::file("no-states.ini"));
    list.writePersonal(to);
    return fuzz::read(to);
}

std::string statesAgain(const std::string& from, const std::string& to) {
    CListeOption list;
    list.readStates(from);
    std::remove(to.c_str());
    list.writeStates(to);
    return fuzz::read(to);
}

std::string logAgain(const std::string& from, const std::string& to) {
    LineList list;
    readLogFile(from, list);
    writeLogFile(to, list);
    return fuzz::read(to);
}

std::string selectionAgain(const std::string& from, const std::string& to) {
    LineList list;
    forEachLine(from, [&](std::string_view line) { appendSelectionLine(list, line); });
    std::string content;
    for (const auto& line : list) content += formatSelectionLine(*line);
    writeFileAtomically(to, content);
    return fuzz::read(to);
}

// The two readers of computer lists (.sta): every name they take can be a computer's name, and
// a list written back reads again as the same names (the default list's writer keeps what was
// past the bound).
void computerListsAgain(const std::string& input) {
    std::vector<std::string> names;
    if (readStaForDialog(input, &names)) {
        FUZZ_CHECK(names.size() <= kMaxStaNames);
        for (const std::string& name : names) FUZZ_CHECK(canBeComputerName(name));
        const std::string written = fuzz::file("once.sta");
        FUZZ_CHECK(writeStaFile(written, names));
        std::vector<std::string> again;
        FUZZ_CHECK(readStaForDialog(written, &again));
        FUZZ_CHECK(again == names || startsWithMark(fuzz::read(written)));
    }
    std::string list;
    if (readStaForTab(input, &list)) {
        const std::vector<std::string> tabNames = splitComputerList(list);
        for (const std::string& name : tabNames) FUZZ_CHECK(canBeComputerName(trimBlanks(name)));
        const std::string kept = fuzz::file("default.sta");
        fuzz::write(kept, fuzz::read(input));
        FUZZ_CHECK(writeDefaultStaFile(kept, tabNames));
        std::string again;
        FUZZ_CHECK(readStaForTab(kept, &again));
        FUZZ_CHECK(again == list || startsWithMark(fuzz::read(kept)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzz::file("input");
    fuzz::write(input, std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string once = fuzz::file("once"), twice = fuzz::file("twice");

    for (auto again : {personalAgain, statesAgain, logAgain, selectionAgain}) {
        const std::string first = again(input, once);
        if (startsWithMark(first)) continue;
        const std::string second = again(once, twice);
        FUZZ_CHECK(first == second);
    }

    computerListsAgain(input);

    const TagValues tags = TagValues::read(input);
    tags.value("<Split>", 0);
    tags.findText("<AutoUpd>");
    readSearchHistory(input);
    return 0;
}
