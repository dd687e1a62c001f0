/*
 * Builds a lab registry in a temporary folder for the editor's GUI tests, and provides helpers
 * that drive the editor's tree and dialogs the way a user would. The constructor resets the
 * message and file-dialog recorders and fixes the locale to US English. It then creates the app's
 * Files and Config folders, opens a lab database with one domain and three computers, and wraps
 * the lab in a platform. The destructor waits for network readings to finish before the lab is
 * released, and restores the locale. Values are checked by reading them back through the
 * platform's registry: connect to the root, open the subkey, then close both. The free helpers
 * find tree items by their text, click and expand them with mouse and keys, and set type lists and
 * radio buttons in value dialogs.
 */
#include "regedit_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "gui_harness.h"
#include "platform/lab/lab_platform.h"
#include "regedit/dialog_bdr.h"
#include "regedit/network_reader.h"
#include "regedit/reg_messages.h"

namespace calimor::test {

using namespace platform;

namespace {
// Turns a failed lab step into an exception that carries the lab's own error text, so a test stops
// at set-up instead of running against a half-built lab.
void require(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error("lab set-up failed: " + what);
}
}  // namespace

RegeditFixture::RegeditFixture() {
    regedit::RegMessages::reset();
    regedit::RegFileDialogs::reset();
    // savedLocale is a member, so it is built before this body runs and still holds the earlier
    // default; the destructor puts that default back.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QDir(folder.path()).mkpath(QStringLiteral("app/Files"));
    QDir(folder.path()).mkpath(QStringLiteral("app/Config"));
    std::string error;
    // The database lives inside the temporary folder, so each fixture starts from a lab of its
    // own.
    lab = lab::Lab::open(folder.filePath(QStringLiteral("lab.db")).toStdString(), true, &error);
    require(lab != nullptr, error);
    require(lab->addDomain("TESTDOM", &error), error);
    // Three computers in one domain; the name comparison marks only CONSOLE as local.
    for (const char* name : {"CONSOLE", "PC1", "SLOW"}) {
        lab::ComputerRecord c;
        c.name = name;
        c.domain = "TESTDOM";
        c.isLocal = std::string(name) == "CONSOLE";
        require(lab->addComputer(c, &error), error);
    }
    // Built last, once the domain and all computers exist; the platform shares ownership of the
    // lab.
    platform = lab::makeLabPlatform(lab);
}

RegeditFixture::~RegeditFixture() {
    harness::cancelWatchers();
    // Readings of the network outlive the windows that asked for them (their threads run to
    // their end, as in the library, which waits for them before the caller's network may go):
    // the lab goes with this fixture only once none runs.
    regedit::NetworkReader::waitForAll();
    // Reset again so that boxes and answers recorded in this test cannot reach the next one.
    regedit::RegMessages::reset();
    regedit::RegFileDialogs::reset();
    QLocale::setDefault(savedLocale);
}

void RegeditFixture::set(const std::string& computer, const std::string& key, const std::string& name,
                         std::uint32_t type, const std::string& data) {
    std::string error;
    require(lab->setValue(computer, key, name, type, data, &error), error);
}

void RegeditFixture::ensureKey(const std::string& computer, const std::string& key) {
    std::string error;
    require(lab->ensureKey(computer, key, &error), error);
}

namespace {
// Returns 2 without connecting when the path does not split into a root and a subkey; otherwise it
// returns the connect's code or the open's code. The open can fail after the root is connected, so
// callers close root on their own whenever it is no longer HKeyNone.
int openLabKey(Registry& registry, const std::string& computer, const std::string& key, HKey* root, HKey* out) {
    regedit::KeyPath split;
    if (!regedit::splitKeyPath(key, &split)) return 2;
    if (int rc = registry.connectRegistry(computer, split.root, root); rc != 0) return rc;
    return registry.openKey(*root, split.subKey, reg::KeyRead, out);
}
}  // namespace

bool RegeditFixture::read(const std::string& computer, const std::string& key, const std::string& name,
                          std::uint32_t* type, std::string* data) const {
    Registry& registry = platform->registry();
    HKey root = HKeyNone, k = HKeyNone;
    const int rc = openLabKey(registry, computer, key, &root, &k);
    bool ok = false;
    if (rc == 0) {
        // Asked for its size first: values of any length are read whole.
        std::uint32_t size = 0;
        // Passing a null buffer asks only for the size; this fails when the value is not there.
        ok = registry.queryValue(k, name, type, nullptr, &size) == 0;
        // The buffer has at least one byte, so data() points somewhere even for an empty value.
        // For example, size 0 gives a 1-byte buffer, and assigning 0 bytes yields an empty string.
        std::vector<std::uint8_t> buffer(std::max<std::uint32_t>(size, 1));
        if (ok) ok = registry.queryValue(k, name, type, buffer.data(), &size) == 0;
        // Takes the size reported by the second query, not the buffer's size.
        if (ok) data->assign(reinterpret_cast<const char*>(buffer.data()), size);
        registry.closeKey(k);
    }
    // The root is closed whether or not the subkey opened.
    if (root != HKeyNone) registry.closeKey(root);
    return ok;
}

std::string RegeditFixture::dataOf(const std::string& computer, const std::string& key, const std::string& name,
                                   std::uint32_t* type) const {
    std::uint32_t t = 0;
    std::string data;
    // When the value is missing, *type is left untouched.
    if (!read(computer, key, name, &t, &data)) return "<missing>";
    if (type) *type = t;
    return data;
}

bool RegeditFixture::keyExists(const std::string& computer, const std::string& key) const {
    Registry& registry = platform->registry();
    HKey root = HKeyNone, k = HKeyNone;
    const int rc = openLabKey(registry, computer, key, &root, &k);
    if (rc == 0) registry.closeKey(k);
    if (root != HKeyNone) registry.closeKey(root);
    return rc == 0;
}

std::unique_ptr<regedit::CDialogBdr> RegeditFixture::open(const QString& computer, const QString& keyPath) {
    auto editor = std::make_unique<regedit::CDialogBdr>(*platform, computer, keyPath, appFolder());
    editor->show();
    // Throws when the window is never exposed, so no test works on an unshown editor.
    if (!QTest::qWaitForWindowExposed(editor.get())) throw std::runtime_error("editor not shown");
    return editor;
}

QStringList RegeditFixture::logLines() const {
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    // The log's lines end in CR LF. A final CR LF leaves an empty last piece, which the next line
    // drops: "a\r\nb\r\n" gives {"a", "b"}.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QStringList childTexts(QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
    return texts;
}

QStringList topTexts(regedit::CDialogBdr& editor) {
    QStringList texts;
    for (int i = 0; i < editor.tree()->topLevelItemCount(); ++i) texts << editor.tree()->topLevelItem(i)->text(0);
    return texts;
}

QTreeWidgetItem* child(regedit::CDialogBdr& editor, QTreeWidgetItem* parent, const QString& text) {
    const int count = parent ? parent->childCount() : editor.tree()->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = parent ? parent->child(i) : editor.tree()->topLevelItem(i);
        if (item->text(0) == text) return item;
    }
    throw std::runtime_error("no item " + text.toStdString());
}

QTreeWidgetItem* itemAt(regedit::CDialogBdr& editor, const QStringList& texts) {
    QTreeWidgetItem* item = nullptr;
    for (const QString& text : texts) {
        item = child(editor, item, text);
        // Every item except the last is expanded, so its children exist before the next text is
        // looked up. The last is found by address, because the loop variable refers into the list.
        if (&text != &texts.last() && !item->isExpanded()) expandItem(editor, item);
    }
    return item;
}

void clickItem(regedit::CDialogBdr& editor, QTreeWidgetItem* item) {
    QTreeWidget* tree = editor.tree();
    // Scrolls first so that the item's rectangle lies inside the viewport where the click lands.
    tree->scrollToItem(item);
    const QRect rect = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

void expandItem(regedit::CDialogBdr& editor, QTreeWidgetItem* item) {
    clickItem(editor, item);
    // In a tree, Right on the current item expands it and Left collapses it.
    QTest::keyClick(editor.tree(), Qt::Key_Right);
}

void collapseItem(regedit::CDialogBdr& editor, QTreeWidgetItem* item) {
    clickItem(editor, item);
    QTest::keyClick(editor.tree(), Qt::Key_Left);
}

void chooseType(QWidget* dialog, int index) {
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("valueType"));
    if (!combo) throw std::runtime_error("no type list");
    combo->setFocus();
    // Home selects entry 0, and each Down moves one entry, so index 2 means Home and then two
    // Downs.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(combo, Qt::Key_Down);
    // The edits and buttons of the type are laid out before anything is clicked.
    QApplication::processEvents();
    if (dialog->layout()) dialog->layout()->activate();
}

void clickRadio(QWidget* root, const QString& objectName) {
    auto* button = root->findChild<QAbstractButton*>(objectName);
    if (!button) throw std::runtime_error("no button " + objectName.toStdString());
    // An x of 8 puts the click on the indicator at the button's left edge.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

QStringList fields(const QString& line) { return line.split(QLatin1Char(';')); }

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    // Each int becomes one char, so {0x0A, 0, 0, 0} gives four bytes with their NULs kept.
    for (int v : values) out += char(v);
    return out;
}

}  // namespace calimor::test
