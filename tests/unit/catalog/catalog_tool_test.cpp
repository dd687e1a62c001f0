// calimor-catalog, run as administrators run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "catalog_test_support.h"

namespace {

using namespace catalog_test;

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the tool with `arguments` (already quoted) in `folder`.
ToolRun runTool(const std::string& arguments, const std::string& folder = ".") {
    ConfigFolder scratch;
    const std::string out = scratch.path() + "/out";
    const std::string err = scratch.path() + "/err";
    const std::string command = "cd " + quoted(folder) + " && " + quoted(CATALOG_TOOL_PATH) + " " +
                                arguments + " >" + quoted(out) + " 2>" + quoted(err);
    const int status = std::system(command.c_str());
    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.push_back("");
    return parts;
}

std::string shown(std::string text) {
    for (char& c : text)
        if (c == calimor::kListSeparator) c = '#';
    return text;
}

TEST(CatalogToolTest, PrintsEveryActionOfTheLibraryOnItsOwnLine) {
    const ToolRun run = runTool(quoted(CATALOG_LIBRARY_PATH));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find(calimor::kListSeparator), std::string::npos);

    ConfigFolder config;
    calimor::CListeOption list;
    loadedCatalog().fill(config.path().c_str(), &list, 0);

    std::vector<std::string> lines = split(run.out, '\n');
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "") << "the last line has its end";
    lines.pop_back();
    ASSERT_EQ(static_cast<int>(lines.size()), list.count());

    std::size_t i = 0;
    for (const calimor::ActionRecord& r : list) {
        const std::vector<std::string> fields = split(lines[i++], '\t');
        ASSERT_EQ(fields.size(), 13u) << lines[i - 1];
        const std::vector<std::string> expected = {
            std::to_string(r.id),        catalogText(r.titleId),
            catalogText(r.descriptionId), r.osText,
            std::to_string(r.scope),     std::to_string(r.parentId),
            std::to_string(r.image),     std::to_string(r.type),
            r.keyPath,                   r.valueName,
            std::to_string(r.valueType), shown(r.enableValue),
            shown(r.disableValue),
        };
        EXPECT_EQ(fields, expected);
    }
    EXPECT_NE(run.out.find("\n365\tAutomatic Update Configuration Options\t"), std::string::npos);
    EXPECT_NE(run.out.find("\t2#3#4#5\tNotify before download#"), std::string::npos);
}

TEST(CatalogToolTest, LoadsABareFileNameFromTheCurrentFolderOnly) {
    const std::filesystem::path library(CATALOG_LIBRARY_PATH);
    const ToolRun here = runTool(quoted(library.filename().string()), library.parent_path().string());
    EXPECT_EQ(here.exitCode, 0) << here.err;
    EXPECT_EQ(std::count(here.out.begin(), here.out.end(), '\n'), 294);

    ConfigFolder elsewhere;
    const ToolRun there = runTool(quoted(library.filename().string()), elsewhere.path());
    EXPECT_EQ(there.exitCode, 1);
    EXPECT_EQ(there.out, "");
    EXPECT_NE(there.err.find("no such file"), std::string::npos) << there.err;
}

TEST(CatalogToolTest, RefusesWhatIsNotACatalogLibrary) {
    ConfigFolder scratch;
    const std::string textFile = scratch.path() + "/Tomeq_EN.so";
    std::ofstream(textFile) << "not a library\n";
    struct Case {
        const char* name;
        std::string arguments;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"no argument", "", 2, "Usage: calimor-catalog LIBRARY"},
        {"two arguments", quoted(CATALOG_LIBRARY_PATH) + " " + quoted(CATALOG_LIBRARY_PATH), 2,
         "Usage: calimor-catalog LIBRARY"},
        {"unknown option", "--list", 2, "Usage: calimor-catalog LIBRARY"},
        {"missing file", quoted(scratch.path() + "/missing.so"), 1, "no such file"},
        {"folder", quoted(scratch.path()), 1, "not a file"},
        {"text file", quoted(textFile), 1, "cannot load"},
        {"library without the entry point", quoted(NO_ENTRY_LIBRARY_PATH), 1,
         "does not export DCalmain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

TEST(CatalogToolTest, HelpDescribesTheOutput) {
    const ToolRun run = runTool("--help");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("Usage: calimor-catalog LIBRARY"), std::string::npos);
    EXPECT_NE(run.out.find("value type, enable value, disable value"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

}  // namespace
