// calimor-catalog LIBRARY
//
// Loads a catalog library file as the program does, lets it fill an empty action list (as at
// a first start: a fresh configuration folder without a state file) and prints one action
// per line, tab-separated:
//   id, title, description, OS text, scope, theme, image, type, key path, value name,
//   value type, enable value, disable value
// List items are separated by "#" as in the catalog's own tables.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "actions/action_list.h"
#include "catalog/catalog_exports.h"

namespace {

constexpr const char* kProgram = "calimor-catalog";

void printUsage(std::ostream& out) {
    out << "Usage: " << kProgram << " LIBRARY\n"
        << "Loads the catalog library file LIBRARY (for instance Tomeq_EN.so) and prints its\n"
        << "built-in actions, one per line, with the fields separated by tabs:\n"
        << "  id, title, description, OS text, scope, theme, image, type, key path,\n"
        << "  value name, value type, enable value, disable value\n"
        << "The items of a list are separated by \"#\".\n"
        << "Options:\n"
        << "  --help  show this text and exit\n";
}

int fail(const std::string& message) {
    std::cerr << kProgram << ": " << message << "\n";
    return 1;
}

// One field of the output: list separators become "#"; tabs and line ends, which would
// break the line into other fields or lines, become spaces.
std::string field(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == calimor::kListSeparator) c = '#';
        else if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    return out;
}

// A fresh, empty configuration folder, removed when the run ends.
class TemporaryFolder {
public:
    TemporaryFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/calimor-catalog.XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TemporaryFolder() {
        if (!path_.empty()) ::rmdir(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printUsage(std::cout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '\0' || (argv[1][0] == '-' && argv[1][1] != '\0')) {
        printUsage(std::cerr);
        return 2;
    }

    // The library is the file of that name, never one found on the library search path.
    std::string path = argv[1];
    if (path.find('/') == std::string::npos) path = "./" + path;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return fail("no such file: " + std::string(argv[1]));
    if (!S_ISREG(info.st_mode)) return fail("not a file: " + std::string(argv[1]));

    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        return fail("cannot load " + std::string(argv[1]) + ": " + (why ? why : "unknown error"));
    }
    auto entry = reinterpret_cast<DCalmainFunction>(::dlsym(library, kCatalogEntrySymbol));
    auto text = reinterpret_cast<CatalogStringFunction>(::dlsym(library, kCatalogStringSymbol));
    if (!entry || !text) {
        ::dlclose(library);
        return fail(std::string(argv[1]) + " is not a catalog library: it does not export " +
                    (entry ? kCatalogStringSymbol : kCatalogEntrySymbol));
    }

    int status = 0;
    {
        TemporaryFolder config;
        if (config.path().empty()) {
            ::dlclose(library);
            return fail("cannot create a temporary configuration folder");
        }
        calimor::CListeOption list;
        entry(config.path().c_str(), &list, 0);

        auto tableText = [&](int number) {
            const char* t = text(number);
            return field(t ? t : "");
        };
        for (const calimor::ActionRecord& r : list) {
            const bool personal = r.personal != 0;
            std::cout << r.id << '\t' << (personal ? field(r.title) : tableText(r.titleId))
                      << '\t'
                      << (personal ? field(r.description) : tableText(r.descriptionId))
                      << '\t' << field(r.osText) << '\t' << r.scope << '\t' << r.parentId
                      << '\t' << r.image << '\t' << r.type << '\t' << field(r.keyPath) << '\t'
                      << field(r.valueName) << '\t' << r.valueType << '\t'
                      << field(r.enableValue) << '\t' << field(r.disableValue) << '\n';
        }
        std::cout.flush();
        if (!std::cout) status = fail("cannot write the output");
        // The records were made by the library's code: free them while it is loaded.
        list.clear();
    }
    ::dlclose(library);
    return status;
}
