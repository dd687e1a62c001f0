// The readers of the profile files (personal actions, states, change log, selections, tag
// settings, search history) on any bytes. Besides not failing, what a reader makes of a file
// must survive being written and read again: writing what was read a second time gives the
// same bytes as the first time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "actions/action_list.h"
#include "actions/change_log.h"
#include "actions/selection_file.h"
#include "actions/tag_file.h"
#include "actions/text_file.h"
#include "fuzz_support.h"

using namespace calimor;

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzz::file("input");
    fuzz::write(input, std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string once = fuzz::file("once"), twice = fuzz::file("twice");

    for (auto again : {personalAgain, statesAgain, logAgain, selectionAgain}) {
        const std::string first = again(input, once);
        // A first text that starts with the bytes of a byte order mark (garbage such as FF FE
        // taken as a date) makes the written file read as another encoding: not comparable.
        const std::string_view head(first);
        if (head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF" ||
            head.substr(0, 3) == "\xEF\xBB\xBF")
            continue;
        const std::string second = again(once, twice);
        FUZZ_CHECK(first == second);
    }

    const TagValues tags = TagValues::read(input);
    tags.value("<Split>", 0);
    tags.findText("<AutoUpd>");
    readSearchHistory(input);
    return 0;
}
