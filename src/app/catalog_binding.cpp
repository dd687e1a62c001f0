#include "app/catalog_binding.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>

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

bool CatalogBinding::reload(const std::string& path, const std::string& configFolder,
                            CListeOption& list, int flag) {
    unload();
    if (!copies_) {
        copies_ = std::make_unique<QTemporaryDir>();  // private to this user (0700)
        if (!copies_->isValid()) {
            copies_.reset();
            return false;
        }
    }
    const QString source = QString::fromStdString(path);
    const QString copy =
        copies_->filePath(QString::number(++copyCount_) + "-" + QFileInfo(source).fileName());
    if (!QFile::copy(source, copy)) return false;
    return load(copy.toStdString(), configFolder, list, flag);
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
