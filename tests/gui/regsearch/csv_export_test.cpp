/*
 * Exercises the search window's CSV export. Pure checks come first: field quoting and the proposed
 * file name. A fixture then seeds two string values on PC1, searches their data and opens the
 * export dialog through Save. Because the dialog is modal, exportWith registers a harness handler
 * before the click; the handler fills the dialog, presses Cancel and sets a flag proving it ran.
 * Message boxes are answered in advance through RegMessages, whose record of questions is checked
 * afterwards, and the written file is compared byte for byte.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include "gui_harness.h"
#include "platform/win32_types.h"
#include "regedit/dialog_export_csv.h"
#include "regedit/reg_messages.h"
#include "search_helpers.h"

namespace calimor::test {
namespace {

using namespace platform;
using regedit::RegMessages;

TEST(CsvExport, FieldsAreQuotedWhenTheyHoldTheSeparatorAQuoteOrALineEnd) {
    struct Case {
        QStringList fields;
        QChar separator;
        QString line;
    } cases[] = {
        {{"a", "b c", ""}, ';', "a;b c;"},
        {{"a;b", "c,d"}, ';', "\"a;b\";c,d"},
        {{"a;b", "c,d"}, ',', "a;b,\"c,d\""},
        {{"say \"hi\"", "x"}, ';', "\"say \"\"hi\"\"\";x"},
        {{"two\r\nlines", "cr\r", "lf\n"}, ';', "\"two\r\nlines\";\"cr\r\";\"lf\n\""},
    };
    // A field is quoted only when it holds the chosen separator, a quote, CR or LF, and inner
    // quotes are doubled. The other separator is plain text, so "c,d" stays bare when the
    // separator is ';'.
    for (const Case& c : cases) EXPECT_EQ(regedit::csvLine(c.fields, c.separator), c.line) << c.line.toStdString();
}

TEST(CsvExport, TheProposedNameIsTheUtcDateWithoutLeadingZeros) {
    // 2008-02-12 becomes 2008212 because month and day lose their leading zeros; the file sits in
    // Files below the given folder.
    EXPECT_EQ(regedit::CDialogRechercheBdr::proposedFileName("/app", QDate(2008, 2, 12)), "/app/Files/search_2008212.csv");
}

// A file's bytes.
QByteArray contents(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives an empty array, so the comparison fails instead of
    // throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stands for the desktop's file viewer.
class Viewer : public QObject {
    Q_OBJECT
public:
    // Each URL given to open is appended, so a test can count and inspect what the desktop was
    // asked to show.
    QList<QUrl> opened;
    // Q_INVOKABLE lets QDesktopServices call it by name once it is registered as a URL handler.
    Q_INVOKABLE void open(const QUrl& url) { opened << url; }
};

struct ExportTest : ::testing::Test {
    SearchFixture s;
    std::unique_ptr<regedit::CDialogRechercheBdr> w;

    // With Values and Keys cleared, only data matches, so "hit" yields exactly two rows; the
    // second value holds a separator and quotes for the quoting checks.
    void SetUp() override {
        const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Csv";
        s.f.set("PC1", key, "plain", reg::Sz, std::string("hit one\0", 8));
        s.f.set("PC1", key, "semi", reg::Sz, std::string("hit;two \"q\"\0", 12));
        w = s.open("PC1", QString::fromStdString(key));
        s.setBox(*w, "valuesBox", false);
        s.setBox(*w, "keysBox", false);
        s.search(*w, "hit");
        ASSERT_EQ(w->results()->rowCount(), 2);
    }

    // Presses Save and runs `fill` on the export dialog; then closes it with Cancel.
    void exportWith(std::function<void(QWidget*)> fill) {
        // The flag stays false if no dialog appears, and the assertion after the click reports
        // that.
        bool done = false;
        harness::onNextDialog([&](QWidget* dialog) {
            fill(dialog);
            harness::clickButton(dialog, "cancelButton");
            done = true;
        });
        // The click returns only after the modal dialog is closed by the handler, so the flag is
        // final when it is checked.
        QTest::mouseClick(w->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
        ASSERT_TRUE(done);
    }
};

TEST_F(ExportTest, AllRowsWithEveryColumnThenTheSelectedRowWithTickedColumnsAfterTheQuestion) {
    const QString path = s.f.appFolder() + "/Files/out.csv";
    QString proposed;
    // It starts true so the check below fails if the handler never reads the box.
    bool selectedShown = true;
    exportWith([&](QWidget* dialog) {
        proposed = dialog->findChild<QLineEdit*>("destination")->text();
        selectedShown = dialog->findChild<QCheckBox*>("selectedOnly")->isVisible();
        harness::typeInto(dialog, "destination", path);
        // Answers the success message shown after the write.
        RegMessages::setNextAnswer(QMessageBox::Ok);
        harness::clickButton(dialog, "exportButton");
        EXPECT_TRUE(dialog->findChild<QPushButton*>("displayButton")->isEnabled());
    });
    // The expected name comes from the same function with today's UTC date.
    EXPECT_EQ(proposed, regedit::CDialogRechercheBdr::proposedFileName(
                            s.f.appFolder(), QDateTime::currentDateTimeUtc().date()));
    EXPECT_FALSE(selectedShown);  // no row was selected
    ASSERT_EQ(RegMessages::asked().size(), 1);
    EXPECT_EQ(RegMessages::asked().last().text, "The file has been correctly saved!");
    EXPECT_EQ(RegMessages::asked().last().caption, "Information");
    // With every column the header lists four titles and lines end in CR LF. Only the second data
    // field is quoted, because it holds ';' and doubled quotes.
    EXPECT_EQ(contents(path), QByteArray("Computer;Key;Value;Data\r\n"
                                         "PC1;HKEY_LOCAL_MACHINE\\SOFTWARE\\Csv;plain;hit one\r\n"
                                         "PC1;HKEY_LOCAL_MACHINE\\SOFTWARE\\Csv;semi;\"hit;two \"\"q\"\"\"\r\n"));

    // The second row only, without the Key column, "," between fields; the file exists: No
    // first leaves it as it was, Yes replaces it.
    s.clickRow(*w, 1);
    exportWith([&](QWidget* dialog) {
        harness::typeInto(dialog, "destination", path);
        auto* only = dialog->findChild<QCheckBox*>("selectedOnly");
        EXPECT_TRUE(only->isVisible());
        // The click lands near the left edge, on the check indicator.
        QTest::mouseClick(only, Qt::LeftButton, Qt::NoModifier, QPoint(8, only->height() / 2));
        auto* separator = dialog->findChild<QComboBox*>("separator");
        separator->setFocus();
        // Down selects the next separator entry, which the file below shows to be ','.
        QTest::keyClick(separator, Qt::Key_Down);
        auto* columns = dialog->findChild<QTreeWidget*>("columns");
        // Item 1 of the column list is Key, left unchecked after the click and double click.
        const QRect keyRect = columns->visualItemRect(columns->topLevelItem(1));
        QTest::mouseClick(columns->viewport(), Qt::LeftButton, Qt::NoModifier, keyRect.center());
        QTest::mouseDClick(columns->viewport(), Qt::LeftButton, Qt::NoModifier, keyRect.center());
        EXPECT_EQ(columns->topLevelItem(1)->checkState(0), Qt::Unchecked);
        // Declining to replace keeps the old file and leaves Display off.
        RegMessages::setNextAnswer(QMessageBox::No);
        harness::clickButton(dialog, "exportButton");
        EXPECT_FALSE(dialog->findChild<QPushButton*>("displayButton")->isEnabled());
        // Answers are queued in order: Yes for the replace question, then Ok for the success
        // message.
        RegMessages::setNextAnswer(QMessageBox::Yes);
        RegMessages::setNextAnswer(QMessageBox::Ok);
        harness::clickButton(dialog, "exportButton");
    });
    // The four questions are the first success, the declined replace, the accepted replace and its
    // success.
    ASSERT_EQ(RegMessages::asked().size(), 4);
    EXPECT_EQ(RegMessages::asked()[1].text, "This file exists! Do you want to replace it?");
    EXPECT_EQ(RegMessages::asked()[1].caption, "Warning");
    EXPECT_EQ(contents(path), QByteArray("Computer,Value,Data\r\nPC1,semi,\"hit;two \"\"q\"\"\"\r\n"));
    // Nothing but the file is left in its folder (the writing went through a temporary file).
    EXPECT_EQ(QDir(s.f.appFolder() + "/Files").entryList({"out*"}, QDir::Files), QStringList{"out.csv"});
}

TEST_F(ExportTest, ABadFolderIsRefusedAndDisplayHandsTheFileToTheDesktop) {
    Viewer viewer;
    // File URLs go to the Viewer so Display opens no real application; the handler is removed
    // afterwards.
    QDesktopServices::setUrlHandler("file", &viewer, "open");
    const QString good = s.f.appFolder() + "/Files/shown.csv";
    bool focused = false;
    exportWith([&](QWidget* dialog) {
        // A destination inside a folder that doesn't exist must be refused with a message. Focus
        // must return to the field, and no folder may be created.
        harness::typeInto(dialog, "destination", s.f.appFolder() + "/missing/folder/x.csv");
        RegMessages::setNextAnswer(QMessageBox::Ok);
        harness::clickButton(dialog, "exportButton");
        focused = dialog->focusWidget() == dialog->findChild<QLineEdit*>("destination");
        EXPECT_FALSE(dialog->findChild<QPushButton*>("displayButton")->isEnabled());
        harness::typeInto(dialog, "destination", good);
        RegMessages::setNextAnswer(QMessageBox::Ok);
        harness::clickButton(dialog, "exportButton");
        // Display after a good export hands that file's URL to the desktop.
        harness::clickButton(dialog, "displayButton");
    });
    QDesktopServices::unsetUrlHandler("file");
    // Only the first message matters here, so the count is a lower bound.
    ASSERT_GE(RegMessages::asked().size(), 1);
    EXPECT_EQ(RegMessages::asked().first().text, "Incorrect directory or file name!");
    EXPECT_TRUE(focused);
    EXPECT_FALSE(QFile::exists(s.f.appFolder() + "/missing"));
    ASSERT_EQ(viewer.opened.size(), 1);
    EXPECT_EQ(viewer.opened.first(), QUrl::fromLocalFile(good));
}

}  // namespace
}  // namespace calimor::test

#include "csv_export_test.moc"
