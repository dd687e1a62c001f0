#pragma once

#include <memory>
#include <string>

#include "catalog/catalog_exports.h"

class QLibrary;
class QTemporaryDir;

namespace calimor {

class CListeOption;

// The catalog library loaded by file name, its entry point and its string table. The library
// stays loaded until unload(): the texts of built-in actions and themes come from it.
class CatalogBinding {
public:
    CatalogBinding();
    ~CatalogBinding();
    CatalogBinding(const CatalogBinding&) = delete;
    CatalogBinding& operator=(const CatalogBinding&) = delete;

    // Loads the library at `path` (when not loaded yet), binds its entry point and calls it
    // with (configFolder, list, flag). False, with nothing loaded, when the library cannot be
    // loaded or lacks the entry point.
    bool load(const std::string& path, const std::string& configFolder, CListeOption& list,
              int flag);
    // After the file at `path` was replaced: loads it again (the library must be unloaded
    // first). A library once loaded stays mapped in this process and a load by the same path
    // would give the old code back, so the new file is loaded from a fresh private copy.
    bool reload(const std::string& path, const std::string& configFolder, CListeOption& list,
                int flag);
    void unload();
    bool loaded() const;

    // Text `number` of the catalog's string table; empty when not loaded or absent.
    std::string string(int number) const;

private:
    std::unique_ptr<QLibrary> library_;
    std::unique_ptr<QTemporaryDir> copies_;
    int copyCount_ = 0;
    CatalogStringFunction strings_ = nullptr;
};

}  // namespace calimor

// The catalog library's entry point, reachable by name for the update.
extern "C" DCalmainFunction fListAct;
