#include "app/catalog_binding.h"

#include <QLibrary>

namespace calimor {

CatalogBinding::CatalogBinding() = default;
CatalogBinding::~CatalogBinding() { unload(); }

bool CatalogBinding::load(const std::string& path, const std::string& configFolder,
                          CListeOption& list, int flag) {
    if (!library_) {
        auto library = std::make_unique<QLibrary>(QString::fromStdString(path));
        if (!library->load()) return false;
        auto entry = reinterpret_cast<DCalmainFunction>(library->resolve(kCatalogEntrySymbol));
        if (!entry) {
            library->unload();
            return false;
        }
        strings_ =
            reinterpret_cast<CatalogStringFunction>(library->resolve(kCatalogStringSymbol));
        library_ = std::move(library);
        fListAct = entry;
    }
    fListAct(configFolder.c_str(), &list, flag);
    return true;
}

void CatalogBinding::unload() {
    if (!library_) return;
    fListAct = nullptr;
    strings_ = nullptr;
    library_->unload();
    library_.reset();
}

bool CatalogBinding::loaded() const { return library_ != nullptr; }

std::string CatalogBinding::string(int number) const {
    if (!strings_) return {};
    const char* text = strings_(number);
    return text ? std::string(text) : std::string();
}

}  // namespace calimor

DCalmainFunction fListAct = nullptr;
