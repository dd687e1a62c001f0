// The registry editor on a computer that lists a key's values and sub-keys only up to a bound
// of its own: what was read is shown and the user told, a branch is deleted whole, and an
// export says which keys it could not take whole.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QTreeWidget>

#include "forwarding_registry.h"
#include "gui_harness.h"
#include "platform/win32_types.h"
#include "regedit/dialog_bdr.h"
#include "regedit/reg_messages.h"
#include "regedit/registry_session.h"
#include "regedit_fixture.h"

namespace calimor::test {
namespace {

using namespace platform;
using regedit::CDialogBdr;
using regedit::RegFileDialogs;
using regedit::RegMessages;

// Editors opened through cutting go through a registry that stops listing after two entries of any
// key. f.set, f.keyExists and f.platform->registry() still see the whole lab registry. Member
// order builds f, then server, then cutting.
struct ListingBoundsTest : ::testing::Test {
    RegeditFixture f;
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\E";
    // The computer answers "more data" from the third value or sub-key of any key on.
    calimor::testing::CuttingRegistry server{f.platform->registry(), 2};
    std::unique_ptr<Platform> cutting = calimor::testing::withRegistry(*f.platform, server);
    std::unique_ptr<CDialogBdr> editor;

    void openAt(const std::string& path) {
        // Replaces any earlier editor with one opened at path on PC1.
        editor = std::make_unique<CDialogBdr>(*cutting, "PC1", QString::fromStdString(path), f.appFolder());
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    }
    QTreeWidgetItem* top() const { return editor->tree()->topLevelItem(0); }
    void fill(const std::string& path) {
        // Three values and three sub-keys, one more of each than the server's bound of 2.
        for (const char* name : {"v1", "v2", "v3"}) f.set("PC1", path, name, reg::Sz, std::string("x\0", 2));
        for (const char* name : {"s1", "s2", "s3"}) f.ensureKey("PC1", path + "\\" + name);
    }
};

// The editor's own limit: a key read up to it says whether it holds more.
TEST_F(ListingBoundsTest, AKeyReadUpToTheLimitSaysWhetherItHoldsMore) {
    fill(key);
    f.ensureKey("PC1", key + "\\s1\\only");
    // This session reads the lab registry without the server's bound, so only the limit passed to
    // readKey cuts the listing.
    const regedit::RegistrySession session(f.platform->registry(), "PC1", false);
    const struct {
        std::string path;
        std::size_t limit;
        std::size_t values, subKeys;
        bool valuesCut, subKeysCut;
    } cases[] = {
        {key, 2, 2, 2, true, true},
        {key, 3, 3, 3, false, false},
        {key, 0, 0, 0, true, true},
        {key + "\\s1", 1, 0, 1, false, false},
        {key + "\\s1\\only", 1, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.limit));
        const regedit::KeyContents contents = session.readKey(c.path, {}, c.limit);
        EXPECT_EQ(contents.values.size(), c.values);
        EXPECT_EQ(contents.subKeys.size(), c.subKeys);
        EXPECT_EQ(contents.valuesCut, c.valuesCut);
        EXPECT_EQ(contents.subKeysCut, c.subKeysCut);
    }
}

TEST_F(ListingBoundsTest, AKeyReadInPartShowsWhatWasReadAndSaysSo) {
    fill(key);
    // The answer is queued before openAt, because opening at the key reads it and shows the
    // message.
    RegMessages::setNextAnswer(QMessageBox::Ok);
    openAt(key);
    ASSERT_EQ(RegMessages::asked().size(), 1);
    EXPECT_EQ(RegMessages::asked()[0].text,
              "The key HKEY_LOCAL_MACHINE\\SOFTWARE\\E holds more values than can be listed at once: only the first 2 "
              "are shown.\nThe key HKEY_LOCAL_MACHINE\\SOFTWARE\\E holds more sub-keys than can be listed at once: only "
              "the first 2 are shown.");
    EXPECT_EQ(RegMessages::asked()[0].icon, QMessageBox::Information);
    // The default line, then the first 2 values and the first 2 sub-keys. The third of each is not
    // shown.
    EXPECT_EQ(childTexts(top()), (QStringList{"(default) (REG_SZ) : (undefined value)", "v1 (REG_SZ) : x",
                                              "v2 (REG_SZ) : x", "s1", "s2"}));
    // A key the computer lists whole says nothing.
    expandItem(*editor, child(*editor, top(), "s1"));
    EXPECT_EQ(RegMessages::asked().size(), 1);
}

TEST_F(ListingBoundsTest, DeletingAKeyTakesEverySubKeyEvenPastOneListing) {
    // Branch has five sub-keys, more than one listing of 2 gives, and some go two levels deeper.
    for (const char* name : {"a\\deeper", "b", "c\\deeper\\deepest", "d", "e"}) f.ensureKey("PC1", key + "\\Branch\\" + name);
    openAt(key);
    // E itself holds only Branch, so opening it raises no message.
    ASSERT_TRUE(RegMessages::asked().isEmpty());
    clickItem(*editor, child(*editor, top(), "Branch"));
    RegMessages::setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(harness::triggerCommand(editor.get(), CDialogBdr::Delete));
    EXPECT_FALSE(f.keyExists("PC1", key + "\\Branch"));
    ASSERT_EQ(RegMessages::asked().size(), 1);  // the question, and no failure
    const QStringList log = f.logLines();
    // Two log lines are expected, and the last field of the second one is Success.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(fields(log[1]).last(), "Success");
}

TEST_F(ListingBoundsTest, AnExportSaysWhichKeysItCouldNotTakeWhole) {
    // Only Big holds more than the bound. E's own value and the Small key are under it.
    fill(key + "\\Big");
    f.set("PC1", key, "own", reg::Sz, std::string("y\0", 2));
    f.ensureKey("PC1", key + "\\Small");
    openAt(key);
    ASSERT_TRUE(RegMessages::asked().isEmpty());
    clickItem(*editor, top());
    const QString file = f.folder.filePath(QStringLiteral("e.reg"));
    RegFileDialogs::setNextFileName(file);
    RegMessages::setNextAnswer(QMessageBox::Ok);
    ASSERT_TRUE(harness::triggerCommand(editor.get(), CDialogBdr::ExportText));
    ASSERT_EQ(RegMessages::asked().size(), 1);
    EXPECT_EQ(RegMessages::asked()[0].text,
              "Key HKEY_LOCAL_MACHINE\\SOFTWARE\\E\\Big: it holds more values or sub-keys than can be read at once: "
              "only the first ones are in the file");
    // The report on a cut export uses the Critical icon.
    EXPECT_EQ(RegMessages::asked()[0].icon, QMessageBox::Critical);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray raw = out.readAll();
    // Skips the two-byte byte order mark and reads the rest as UTF-16 code units.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData() + 2), (raw.size() - 2) / 2);
    EXPECT_TRUE(text.contains("[HKEY_LOCAL_MACHINE\\SOFTWARE\\E\\Small]"));
    EXPECT_TRUE(text.contains("\"v2\"=\"x\""));
    // v3 lies past the bound, so the file holds only v1 and v2 of Big.
    EXPECT_FALSE(text.contains("\"v3\""));
}

}  // namespace
}  // namespace calimor::test
