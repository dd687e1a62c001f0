#pragma once

// What the fuzz targets share: a private folder for the files they read, and a check that
// stops the run (so that the fuzzer keeps the input) when a property does not hold.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

// Never destroyed: the folder is removed at exit, after static objects may be gone.
inline const std::string& folder() {
    static const std::string* path = [] {
        // In memory when the system offers it: the writers flush every file they replace.
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "calimor-fuzz.XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        auto* made = new std::string(pattern);
        std::atexit([] { std::filesystem::remove_all(folder()); });
        return made;
    }();
    return *path;
}

inline std::string file(const std::string& name) { return folder() + "/" + name; }

inline void write(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__,   \
                         #condition);                                                           \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

}  // namespace fuzz
