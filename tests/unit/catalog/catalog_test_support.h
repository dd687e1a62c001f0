#pragma once

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "actions/action_list.h"
#include "catalog/catalog_exports.h"

namespace catalog_test {

// The built catalog library, opened by its file name once for the whole run.
struct LoadedCatalog {
    void* handle = nullptr;
    DCalmainFunction fill = nullptr;
    CatalogStringFunction text = nullptr;
};

inline const LoadedCatalog& loadedCatalog() {
    static const LoadedCatalog catalog = [] {
        LoadedCatalog c;
        c.handle = ::dlopen(CATALOG_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (c.handle) {
            c.fill = reinterpret_cast<DCalmainFunction>(::dlsym(c.handle, kCatalogEntrySymbol));
            c.text = reinterpret_cast<CatalogStringFunction>(::dlsym(c.handle, kCatalogStringSymbol));
        }
        return c;
    }();
    return catalog;
}

// Text `number` of the catalog's string table.
inline std::string catalogText(int number) {
    const char* t = loadedCatalog().text(number);
    return t ? std::string(t) : std::string("<null>");
}

inline std::vector<std::string> listItems(std::string_view text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(calimor::kListSeparator, start);
        items.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return items;
        start = end + 1;
    }
}

// A fresh configuration folder, removed with everything in it at the end.
class ConfigFolder {
public:
    ConfigFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "calimor-catalog-test.XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ConfigFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ConfigFolder(const ConfigFolder&) = delete;
    ConfigFolder& operator=(const ConfigFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string stateFile() const { return path_ + "/View/Sta_Act.ini"; }

    void writeStateFile(std::string_view content) const {
        std::filesystem::create_directories(path_ + "/View");
        std::ofstream out(stateFile(), std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }

private:
    std::string path_;
};

}  // namespace catalog_test
