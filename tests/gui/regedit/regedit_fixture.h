#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/lab/lab.h"
#include "platform/platform.h"
#include "regedit/value_texts.h"

class QTreeWidgetItem;
class QWidget;

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{' << texts.join(QLatin1String(" | ")).toStdString() << '}';
}

namespace calimor::regedit {
class CDialogBdr;
}

namespace calimor::test {

// A lab with the local computer CONSOLE and the remote computers PC1 and SLOW, an application
// folder with its Files and Config folders, and the editor's texts in English (unless a test
// chooses another language).
struct RegeditFixture {
    RegeditFixture();
    ~RegeditFixture();

    void set(const std::string& computer, const std::string& key, const std::string& name, std::uint32_t type,
             const std::string& data);
    void ensureKey(const std::string& computer, const std::string& key);
    // A value read through the registry seam; false when it is not there.
    bool read(const std::string& computer, const std::string& key, const std::string& name, std::uint32_t* type,
              std::string* data) const;
    // A value's data read through the registry seam, "<missing>" when it is not there.
    std::string dataOf(const std::string& computer, const std::string& key, const std::string& name,
                       std::uint32_t* type = nullptr) const;
    bool keyExists(const std::string& computer, const std::string& key) const;

    // The editor, shown (not modal), on a computer at a key path.
    std::unique_ptr<regedit::CDialogBdr> open(const QString& computer, const QString& keyPath = {});

    QString appFolder() const { return folder.filePath(QStringLiteral("app")); }
    QString logPath() const { return appFolder() + QStringLiteral("/Files/registry_log.csv"); }
    QStringList logLines() const;  // the log's lines without their CR LF

    QTemporaryDir folder;
    std::shared_ptr<platform::lab::Lab> lab;
    std::unique_ptr<platform::Platform> platform;
    QLocale savedLocale;
};

// The texts of an item's children.
QStringList childTexts(QTreeWidgetItem* item);
QStringList topTexts(regedit::CDialogBdr& editor);
// The item with this text below `parent` (top level when null); throws when none.
QTreeWidgetItem* child(regedit::CDialogBdr& editor, QTreeWidgetItem* parent, const QString& text);
// Follows texts from the top level down.
QTreeWidgetItem* itemAt(regedit::CDialogBdr& editor, const QStringList& texts);
// Clicks an item (selecting it) as the pointer would.
void clickItem(regedit::CDialogBdr& editor, QTreeWidgetItem* item);
// Selects the item and opens it with the Right arrow key, or closes it with Left.
void expandItem(regedit::CDialogBdr& editor, QTreeWidgetItem* item);
void collapseItem(regedit::CDialogBdr& editor, QTreeWidgetItem* item);
// Chooses a type in the value dialog's type list with the keyboard.
void chooseType(QWidget* dialog, int index);
// Clicks a radio button on its indicator, where a user's click lands.
void clickRadio(QWidget* root, const QString& objectName);
// Log fields of a line (split at ";").
QStringList fields(const QString& line);
std::string bytes(std::initializer_list<int> values);

}  // namespace calimor::test
