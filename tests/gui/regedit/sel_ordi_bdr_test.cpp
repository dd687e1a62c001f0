// The computer list of the search and replace windows, driven through its controls on a lab
// with three domains: TESTDOM (CONSOLE, PC1, SLOW), ALPHA (A1, A2 without the NT flag, the
// controller ADC) and HIDDEN, whose computers are not in any browse list (H1 and its
// controller HDC).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <map>
#include <thread>

#include "gui_harness.h"
#include "platform/win32_types.h"
#include "regedit/dialog_sel_ordi_bdr.h"
#include "regedit/domain_file.h"
#include "regedit/network_reader.h"
#include "regedit/reg_messages.h"
#include "regedit_fixture.h"

namespace calimor::test {
namespace {

using regedit::CDialogSelOrdiBdr;
using regedit::RegFileDialogs;
using regedit::RegMessages;

// Drives the computer-selection dialog through its child widgets, found by object name, against
// the lab platform that ListFixture extends with two more domains, and checks what its lists,
// fields, message boxes and returned computer list become. The Dialog helper owns one dialog per
// case, shows it and, after each click, waits through settle until the readings it asked for are
// in and no list is being filled, so each assertion sees a finished state. Message boxes and file
// dialogs are answered ahead through RegMessages and RegFileDialogs, whose recorded questions the
// tests then inspect. SlowBrowse delays one domain's browse list to check that the dialog keeps
// answering and keeps only the newest reading, and the DomainFile test calls the domain file
// functions directly.
const QString kAlreadyIndicated = QStringLiteral("Workstation already indicated!  \n");

// Adds one computer record to the lab; browsed false keeps it out of every browse list, as for
// HIDDEN's computers. A failed add stops only this helper, with the lab's error text in the
// failure message.
void addComputer(RegeditFixture& f, const char* name, const char* domain, std::uint32_t type,
                 bool browsed = true) {
    platform::lab::ComputerRecord c;
    c.name = name;
    c.domain = domain;
    c.serverType = type;
    c.browsed = browsed;
    std::string error;
    ASSERT_TRUE(f.lab->addComputer(c, &error)) << error;
}

// A2 lacks the Nt flag, which keeps it out of ALPHA's available list in the opening test, while H1
// and HDC are added unbrowsed so HIDDEN has to fall back on its domain file or controller.
struct ListFixture : RegeditFixture {
    ListFixture() {
        std::string error;
        EXPECT_TRUE(lab->addDomain("ALPHA", &error)) << error;
        EXPECT_TRUE(lab->addDomain("HIDDEN", &error)) << error;
        addComputer(*this, "A1", "ALPHA", platform::sv::Nt | platform::sv::Workstation);
        addComputer(*this, "A2", "ALPHA", platform::sv::Workstation);
        addComputer(*this, "ADC", "ALPHA", platform::sv::Nt | platform::sv::Server | platform::sv::DomainCtrl);
        addComputer(*this, "H1", "HIDDEN", platform::sv::Nt | platform::sv::Workstation, false);
        addComputer(*this, "HDC", "HIDDEN", platform::sv::Nt | platform::sv::DomainCtrl, false);
    }
    ~ListFixture() {
        // Readings of dialogs already gone end before the lab does.
        harness::waitFor([] { return regedit::NetworkReader::running() == 0; }, 20000);
    }
    // Writes the file the dialog reads for a domain, Config/domain_<domain>.cfg under the app
    // folder, replacing earlier content; the QFile closes when it leaves scope.
    void writeDomainFile(const char* domain, const QByteArray& content) {
        QFile file(appFolder() + QStringLiteral("/Config/domain_%1.cfg").arg(QLatin1String(domain)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A path in the fixture's temporary folder, used for .sta files and as the file dialogs'
    // answers.
    QString file(const char* name) const { return folder.filePath(QLatin1String(name)); }
};

// The item texts of a list in display order, for comparing with split().
QStringList entries(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// QString::split on an empty string gives one empty element, so "" is mapped to an empty list
// instead; "PC1,PC2" gives two entries.
QStringList split(const char* list) {
    const QString text = QString::fromLatin1(list);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
}

// Wraps one dialog shown as a user would see it; the helpers act only through object names and
// mouse or keyboard events, then settle.
struct Dialog {
    // Waits for the window to be exposed because clicks and focus checks need a visible window,
    // then settles on the first domain's reading.
    Dialog(platform::Platform& platform, const QString& appFolder, const QString& list)
        : dialog(platform, appFolder, list) {
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) ADD_FAILURE() << "the dialog was not shown";
        settle();
    }
    Dialog(ListFixture& f, const QString& list) : Dialog(*f.platform, f.appFolder(), list) {}

    // Waits until the readings the dialog asked for are in and no list is being filled.
    void settle() {
        // pendingReadings counts readings not yet applied and filling is true while a range is
        // going in; 20000 ms bounds a hung reading.
        if (!harness::waitFor([this] { return dialog.pendingReadings() == 0 && !dialog.filling(); }, 20000))
            ADD_FAILURE() << "the dialog's lists did not come";
    }
    // As the tests use them, list1006 holds the selected computers, list1004 the available ones of
    // the chosen domain and combo1007 the domains.
    QListWidget* selected() { return dialog.findChild<QListWidget*>(QStringLiteral("list1006")); }
    QListWidget* available() { return dialog.findChild<QListWidget*>(QStringLiteral("list1004")); }
    QComboBox* domains() { return dialog.findChild<QComboBox*>(QStringLiteral("combo1007")); }
    QLineEdit* field(const char* name) { return dialog.findChild<QLineEdit*>(QLatin1String(name)); }
    QAbstractButton* button(const char* name) { return dialog.findChild<QAbstractButton*>(QLatin1String(name)); }
    QWidget* widget(const char* name) { return dialog.findChild<QWidget*>(QLatin1String(name)); }
    // Clicks at the button's centre like a user, so a disabled button ignores it, and settles
    // because a click may start a reading or a fill.
    void click(const char* name) {
        QAbstractButton* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
        settle();
    }
    // Chooses a domain in the drop-down with the keyboard.
    void chooseDomain(const QString& name) {
        QComboBox* combo = domains();
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        // Home goes to the first domain, then Down steps one entry at a time; the loop stops after
        // count steps, so a domain that is not listed fails the assert instead of spinning.
        for (int i = 0; i < combo->count() && combo->currentText() != name; ++i) QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentText(), name);
        settle();
    }
    // The caller queues a message answer first when a refusal is expected, since the add then
    // opens a message box.
    void addName(const QString& typed) {
        harness::typeInto(&dialog, QStringLiteral("edit1005"), typed);
        click("button1009");
    }
    // The range radio enables both address fields; both ends are typed and the same add button is
    // pressed.
    void addRange(const QString& start, const QString& end) {
        clickRadio(&dialog, QStringLiteral("radio1022"));
        harness::typeInto(&dialog, QStringLiteral("address1171"), start);
        harness::typeInto(&dialog, QStringLiteral("address1172"), end);
        click("button1009");
    }
    // Clicks the item's rectangle on the viewport, where QListWidget takes mouse input; Ctrl or
    // Shift gives multi-selection. No settle, since selecting starts no reading.
    void clickEntry(QListWidget* list, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QListWidgetItem* item = list->findItems(text, Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr) << text.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(item).center());
    }
    void doubleClickEntry(QListWidget* list, const QString& text) {
        QListWidgetItem* item = list->findItems(text, Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr) << text.toStdString();
        const QPoint at = list->visualItemRect(item).center();
        // A real double click is a press and release followed by a double-click event, so the
        // single click comes first.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }
    // A right click on an entry, with the context menu event the platform sends after it;
    // `command` is chosen in the menu that opens (0: none expected).
    void rightClickEntry(QListWidget* list, const QString& text, int command, QStringList* seen = nullptr) {
        QListWidgetItem* item = list->findItems(text, Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr) << text.toStdString();
        const QPoint at = list->visualItemRect(item).center();
        // Arranged before the events are sent, so the popup they open is answered as soon as it
        // appears.
        if (command) harness::chooseInNextPopup(command, seen);
        QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, at);
        // A right-button click under QTest raises no context menu event, so the one the platform
        // would send is built here at the same point.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        // With a command chosen, the popup must have closed before the dialog is checked.
        if (command) {
            EXPECT_TRUE(harness::waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        }
        settle();
    }
    void pressOk() { click("button1"); }

    // The only data member, so the constructor's initializer builds it before the body shows it.
    CDialogSelOrdiBdr dialog;
};

// --- Opening ---------------------------------------------------------------------------------

TEST(SelOrdiBdr, OpensWithTheListUpToItsFirstEmptyElementAndTheFirstDomainRead) {
    ListFixture f;
    // Each case gives the list passed in, the entries expected as selected, and whether save
    // shows; save shows only when some entry was taken, while load always shows.
    const struct {
        const char* list;
        const char* selected;
        bool saveShown;
    } cases[] = {
        {"PC1,PC2", "PC1,PC2", true},
        {"", "", false},
        {"PC1,,PC2", "PC1", true},
        {" pc3 ,PC4,", "pc3,PC4", true},  // trimmed, not upper-cased; a trailing comma ends it
        {",PC1", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // For "PC1,,PC2" the empty second element ends the list, so only PC1 is taken; for ",PC1"
        // the first element is already empty and nothing is.
        Dialog d(f, QString::fromLatin1(c.list));
        EXPECT_EQ(entries(d.selected()), split(c.selected));
        EXPECT_EQ(d.button("button1015")->isVisible(), c.saveShown);
        EXPECT_TRUE(d.button("button1010")->isVisible());
    }

    // Name mode is the opening state: the name field enabled and focused, both address fields
    // disabled, and move and remove disabled while neither list has a selection.
    Dialog d(f, QStringLiteral("PC1"));
    EXPECT_EQ(d.dialog.windowTitle(), QStringLiteral("Select computers"));
    EXPECT_FALSE(d.dialog.windowIcon().isNull());
    auto* names = d.dialog.findChild<QRadioButton*>(QStringLiteral("radio1021"));
    EXPECT_TRUE(names->isChecked());
    EXPECT_EQ(names->text(), QStringLiteral("Computer:"));
    EXPECT_TRUE(d.field("edit1005")->isEnabled());
    EXPECT_TRUE(d.field("edit1005")->hasFocus());
    EXPECT_FALSE(d.field("address1171")->isEnabled());
    EXPECT_FALSE(d.field("address1172")->isEnabled());
    EXPECT_FALSE(d.button("button1008")->isEnabled());
    EXPECT_FALSE(d.button("button1011")->isEnabled());
    for (const char* b : {"button1008", "button1011", "button1010", "button1015"})
        EXPECT_FALSE(d.button(b)->icon().isNull()) << b;
    EXPECT_EQ(d.dialog.findChild<QLabel*>(QStringLiteral("label5048"))->text(), QStringLiteral("Selected Computers:"));

    // The domains in capitals and sorted, the first one chosen and its NT computers listed,
    // the controller with its own picture.
    QStringList domains;
    for (int i = 0; i < d.domains()->count(); ++i) domains << d.domains()->itemText(i);
    EXPECT_EQ(domains, split("ALPHA,HIDDEN,TESTDOM"));
    EXPECT_EQ(d.domains()->currentText(), QStringLiteral("ALPHA"));
    // A2 has no Nt flag and is left out, so ALPHA offers A1 and ADC; the UserRole value tells the
    // controller's picture from a computer's.
    EXPECT_EQ(entries(d.available()), split("A1,ADC"));
    EXPECT_EQ(d.available()->item(0)->data(Qt::UserRole).toInt(), CDialogSelOrdiBdr::kComputerPicture);
    EXPECT_EQ(d.available()->item(1)->data(Qt::UserRole).toInt(), CDialogSelOrdiBdr::kControllerPicture);
    EXPECT_FALSE(d.available()->item(1)->icon().isNull());
    EXPECT_TRUE(d.available()->isVisible());
}

// --- Names and ranges ------------------------------------------------------------------------

TEST(SelOrdiBdr, TypedNamesBecomeCapitalsAndAreRefusedTwiceOrWhenNoComputerCanHaveThem) {
    ListFixture f;
    Dialog d(f, QString());
    // The field upper-cases as it is typed, so "pc7" already reads PC7 before it is added.
    harness::typeInto(&d.dialog, QStringLiteral("edit1005"), QStringLiteral("pc7"));
    EXPECT_EQ(d.field("edit1005")->text(), QStringLiteral("PC7"));
    d.click("button1009");
    EXPECT_EQ(entries(d.selected()), split("PC7"));
    // A successful add clears the field and keeps its focus for the next name.
    EXPECT_TRUE(d.field("edit1005")->text().isEmpty());
    EXPECT_TRUE(d.field("edit1005")->hasFocus());
    EXPECT_TRUE(d.button("button1015")->isVisible());
    EXPECT_TRUE(RegMessages::asked().isEmpty());

    // The second time, and with Enter (the dialog's default button) in the field.
    RegMessages::setNextAnswer(QMessageBox::Ok);
    d.addName(QStringLiteral("pc7"));
    // Each refusal opens a message box, so one answer is queued per attempt; " Pc7 " is still
    // refused, being PC7 once trimmed and upper-cased.
    RegMessages::setNextAnswer(QMessageBox::Ok);
    harness::typeInto(&d.dialog, QStringLiteral("edit1005"), QStringLiteral(" Pc7 "));
    QTest::keyClick(d.field("edit1005"), Qt::Key_Return);
    // Both refusals used the same critical Error box.
    ASSERT_EQ(RegMessages::asked().size(), 2);
    for (const RegMessages::Asked& asked : RegMessages::asked()) {
        EXPECT_EQ(asked.text, kAlreadyIndicated);
        EXPECT_EQ(asked.caption, QStringLiteral("Error"));
        EXPECT_EQ(asked.icon, QMessageBox::Critical);
    }
    EXPECT_EQ(d.field("edit1005")->text(), QStringLiteral(" PC7 "));  // kept for the user to change
    EXPECT_EQ(entries(d.selected()), split("PC7"));

    // A name that would split the list or steer a path is refused; blanks add nothing.
    RegMessages::reset();
    RegMessages::setNextAnswer(QMessageBox::Ok);
    // The comma name is refused with a message showing it upper-cased; the blank one is dropped
    // silently, hence one message for two attempts.
    d.addName(QStringLiteral("a,b"));
    d.addName(QStringLiteral("   "));
    ASSERT_EQ(RegMessages::asked().size(), 1);
    EXPECT_EQ(RegMessages::asked()[0].text, QStringLiteral("\"A,B\" cannot be the name of a computer."));
    EXPECT_EQ(entries(d.selected()), split("PC7"));
}

TEST(SelOrdiBdr, RangesRunEachOctetFromItsStartToItsEnd) {
    ListFixture f;
    const struct {
        const char* start;
        const char* end;
        const char* added;
        const char* message;  // "" for none
    } cases[] = {
        {"10.0.0.1", "10.0.0.3", "10.0.0.1,10.0.0.2,10.0.0.3", ""},
        {"10.0.1.5", "10.0.2.7", "10.0.1.5,10.0.1.6,10.0.1.7,10.0.2.5,10.0.2.6,10.0.2.7", ""},
        {"192.168.1.10", "192.168.2.5", "",
         "The range from 192.168.1.10 to 192.168.2.5 holds no address: no number of the first address may be above "
         "the same number of the last."},
        {"", "10.0.0.3", "", ""},
        {"0.0.0.0", "10.0.0.3", "", ""},
        {"10.0.0.300", "10.0.0.3", "", "Incorrect IP address: 10.0.0.300"},
        {"10.0.0", "10.0.0.3", "", "Incorrect IP address: 10.0.0"},
        {"1.0.0.0", "2.255.255.255", "", "The range holds 33554432 addresses; at most 65536 are added at once."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " - " + c.end);
        RegMessages::reset();
        // Already selected addresses are added again.
        Dialog d(f, QStringLiteral("10.0.0.1"));
        if (*c.message) RegMessages::setNextAnswer(QMessageBox::Ok);
        d.addRange(QString::fromLatin1(c.start), QString::fromLatin1(c.end));
        EXPECT_EQ(entries(d.selected()), QStringList{QStringLiteral("10.0.0.1")} + split(c.added));
        if (*c.message) {
            ASSERT_EQ(RegMessages::asked().size(), 1);
            EXPECT_EQ(RegMessages::asked()[0].text, QString::fromLatin1(c.message));
        } else {
            EXPECT_TRUE(RegMessages::asked().isEmpty());
        }
    }

    // The range mode disables the name field and back.
    Dialog d(f, QString());
    // Choosing the range radio moves focus to the first address field; choosing names again
    // disables the address fields.
    clickRadio(&d.dialog, QStringLiteral("radio1022"));
    EXPECT_FALSE(d.field("edit1005")->isEnabled());
    EXPECT_TRUE(d.field("address1171")->isEnabled());
    EXPECT_TRUE(d.field("address1171")->hasFocus());
    clickRadio(&d.dialog, QStringLiteral("radio1021"));
    EXPECT_TRUE(d.field("edit1005")->isEnabled());
    EXPECT_FALSE(d.field("address1172")->isEnabled());
}

// 10.0.1.0 to 10.0.254.255 is 65,024 addresses: they go in block by block while the dialog
// keeps painting, and nothing can add them twice or take half of them meanwhile.
TEST(SelOrdiBdr, ALargeRangeGoesInWhileTheDialogKeepsPaintingAndOnlyOnce) {
    ListFixture f;
    Dialog d(f, QStringLiteral("PC1"));
    // Counts paint events of the selected list's viewport, to show the event loop painted while
    // the range went in.
    harness::PaintCounter counter(d.selected()->viewport());

    clickRadio(&d.dialog, QStringLiteral("radio1022"));
    harness::typeInto(&d.dialog, QStringLiteral("address1171"), QStringLiteral("10.0.1.0"));
    harness::typeInto(&d.dialog, QStringLiteral("address1172"), QStringLiteral("10.0.254.255"));
    QAbstractButton* add = d.button("button1009");
    // A raw click without settle, so the state during the fill can be checked.
    QTest::mouseClick(add, Qt::LeftButton, Qt::NoModifier, add->rect().center());
    // The click came back before the range was in.
    EXPECT_LT(d.selected()->count(), 65025);
    EXPECT_TRUE(d.dialog.filling());
    // While filling, add, OK, save, load and the names radio are disabled, so the range cannot be
    // added twice or the list taken half-filled.
    for (const char* name : {"button1009", "button1", "button1015", "button1010", "radio1021"})
        EXPECT_FALSE(d.button(name)->isEnabled()) << name;
    QTest::keyClick(d.field("address1172"), Qt::Key_Return);  // adds nothing more
    const int paintsBefore = counter.paints();
    // Up to a minute for every block to go in.
    QTRY_VERIFY_WITH_TIMEOUT(!d.dialog.filling(), 60000);
    EXPECT_GT(counter.paints(), paintsBefore + 1);  // painted between blocks
    ASSERT_EQ(d.selected()->count(), 65025);
    EXPECT_EQ(d.selected()->item(1)->text(), QStringLiteral("10.0.1.0"));
    EXPECT_EQ(d.selected()->item(257)->text(), QStringLiteral("10.0.2.0"));
    EXPECT_EQ(d.selected()->item(65024)->text(), QStringLiteral("10.0.254.255"));
    EXPECT_TRUE(d.button("button1")->isEnabled());
    EXPECT_TRUE(d.field("address1171")->isEnabled());
    EXPECT_TRUE(RegMessages::asked().isEmpty());

    // Removing most of them is quick too, and OK gives the rest.
    d.clickEntry(d.selected(), QStringLiteral("PC1"));
    // Ctrl+A selects every entry; the Ctrl-click then deselects PC1, leaving 65024 to remove.
    QTest::keyClick(d.selected(), Qt::Key_A, Qt::ControlModifier);
    d.clickEntry(d.selected(), QStringLiteral("PC1"), Qt::ControlModifier);  // all but PC1
    d.click("button1011");
    EXPECT_EQ(entries(d.selected()), split("PC1"));
    // The last removed entry, the end of the range, lands in the name field.
    EXPECT_EQ(d.field("edit1005")->text(), QStringLiteral("10.0.254.255"));
    d.pressOk();
    EXPECT_EQ(d.dialog.result(), QDialog::Accepted);
    EXPECT_EQ(d.dialog.computerList(), QStringLiteral("PC1"));
}

// --- The available list and moving ------------------------------------------------------------

TEST(SelOrdiBdr, NamesMoveBetweenTheListsByButtonsDoubleClicksAndMenus) {
    ListFixture f;
    Dialog d(f, QStringLiteral("pc1"));
    d.chooseDomain(QStringLiteral("TESTDOM"));
    // PC1 is selected (whatever its case): not offered.
    EXPECT_EQ(entries(d.available()), split("CONSOLE,SLOW"));

    // The move button follows the available list's selection.
    d.clickEntry(d.available(), QStringLiteral("CONSOLE"));
    // Selecting an available entry enables move while remove stays disabled, as nothing in the
    // selected list is selected.
    EXPECT_TRUE(d.button("button1008")->isEnabled());
    EXPECT_FALSE(d.button("button1011")->isEnabled());
    d.click("button1008");
    // The moved name is appended at the end and leaves the available list; move disables again
    // since its selection went with it.
    EXPECT_EQ(entries(d.selected()), split("pc1,CONSOLE"));
    EXPECT_EQ(entries(d.available()), split("SLOW"));
    EXPECT_FALSE(d.button("button1008")->isEnabled());

    d.doubleClickEntry(d.available(), QStringLiteral("SLOW"));
    EXPECT_EQ(entries(d.selected()), split("pc1,CONSOLE,SLOW"));
    EXPECT_TRUE(entries(d.available()).isEmpty());

    // Removed names come back to the available list, the last one into the name field.
    d.clickEntry(d.selected(), QStringLiteral("CONSOLE"));
    d.clickEntry(d.selected(), QStringLiteral("SLOW"), Qt::ControlModifier);
    EXPECT_TRUE(d.button("button1011")->isEnabled());
    // Both go back to the available list in sorted place, and the last removed, SLOW, into the
    // focused name field.
    d.click("button1011");
    EXPECT_EQ(entries(d.selected()), split("pc1"));
    EXPECT_EQ(d.field("edit1005")->text(), QStringLiteral("SLOW"));
    EXPECT_TRUE(d.field("edit1005")->hasFocus());
    EXPECT_EQ(entries(d.available()), split("CONSOLE,SLOW"));

    // The available list shows PC1 as the domain lists it, while the field gets pc1 as it stood in
    // the selected list.
    d.doubleClickEntry(d.selected(), QStringLiteral("pc1"));
    EXPECT_TRUE(entries(d.selected()).isEmpty());
    EXPECT_EQ(entries(d.available()), split("CONSOLE,PC1,SLOW"));
    EXPECT_EQ(d.field("edit1005")->text(), QStringLiteral("pc1"));

    // The context menus: "&Add" on an available entry, "&Remove" on a selected one.
    QStringList seen;
    // seen collects the popup's item texts; each menu here holds a single item.
    d.rightClickEntry(d.available(), QStringLiteral("PC1"), CDialogSelOrdiBdr::kAddCommand, &seen);
    EXPECT_EQ(seen, split("&Add"));
    // Added from the menu in the domain's spelling.
    EXPECT_EQ(entries(d.selected()), split("PC1"));
    d.rightClickEntry(d.selected(), QStringLiteral("PC1"), CDialogSelOrdiBdr::kRemoveCommand, &seen);
    EXPECT_EQ(seen, split("&Remove"));
    EXPECT_TRUE(entries(d.selected()).isEmpty());
    EXPECT_EQ(entries(d.available()), split("CONSOLE,PC1,SLOW"));
}

// A domain whose computers are in no browse list: the last server of its domain file, else its
// controller. A domain name that could lead a path out of the Config folder is never listed,
// so no file of its name is read.
TEST(SelOrdiBdr, AnUnbrowsableDomainOffersItsDomainFileServerElseItsController) {
    ListFixture f;
    {
        // With no domain file yet, the controller HDC is offered.
        Dialog d(f, QString());
        d.chooseDomain(QStringLiteral("HIDDEN"));
        EXPECT_EQ(entries(d.available()), split("HDC"));
        EXPECT_EQ(d.available()->item(0)->data(Qt::UserRole).toInt(), CDialogSelOrdiBdr::kControllerPicture);
    }
    // Lines starting with ';' and blank lines are skipped; of srv1 and srv2 the last wins, shown
    // upper-cased with the controller picture.
    f.writeDomainFile("HIDDEN", "; the file server\r\nsrv1\r\n\r\nsrv2\r\n");
    {
        Dialog d(f, QString());
        d.chooseDomain(QStringLiteral("HIDDEN"));
        EXPECT_EQ(entries(d.available()), split("SRV2"));
        EXPECT_EQ(d.available()->item(0)->data(Qt::UserRole).toInt(), CDialogSelOrdiBdr::kControllerPicture);
    }
    {
        // The comparison with the selected list ignores case, so SRV2 is not offered.
        Dialog d(f, QStringLiteral("srv2"));  // selected already: not offered
        d.chooseDomain(QStringLiteral("HIDDEN"));
        EXPECT_TRUE(entries(d.available()).isEmpty());
    }
    std::string error;
    // Both are real lab domains, yet neither may appear in the drop-down.
    ASSERT_TRUE(f.lab->addDomain("EVIL..", &error)) << error;
    ASSERT_TRUE(f.lab->addDomain("A\x01Z", &error)) << error;
    Dialog d(f, QString());
    QStringList domains;
    for (int i = 0; i < d.domains()->count(); ++i) domains << d.domains()->itemText(i);
    EXPECT_EQ(domains, split("ALPHA,HIDDEN,TESTDOM"));
}

TEST(DomainFile, NamesTheLastServerLineAndNeverLeavesTheConfigFolder) {
    // A fresh app folder with its own Config, apart from the lab fixture.
    QTemporaryDir app;
    ASSERT_TRUE(QDir(app.path()).mkpath(QStringLiteral("Config")));
    const std::string folder = app.path().toStdString();
    const struct {
        const char* content;
        const char* server;
    } cases[] = {
        {"; comment\r\nsrv1\r\nsrv2\r\n", "\\\\SRV2"},
        {"\\\\fs1\r\n;\\\\fs2\r\n", "\\\\FS1"},
        {"  srv3  \nbad name\n", "\\\\SRV3"},  // a line no computer can have is skipped
        {"", ""},
        {";only\r\n\r\n", ""},
    };
    // The same file is rewritten per case. The result is the upper-cased server behind two
    // backslashes, which "\\fs1" already has; a ';' line is a comment even when it names a server,
    // and empty or comment-only files give an empty string.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        QFile file(app.filePath(QStringLiteral("Config/domain_CORP.cfg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        EXPECT_EQ(regedit::domainFileServer(folder, "CORP"), c.server);
    }
    // A line longer than the reader's length is skipped, and the reader goes on after it.
    QFile file(app.filePath(QStringLiteral("Config/domain_CORP.cfg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // srv4, then 300 x's, then srv5 with no final line break: the long line is skipped and the
    // unterminated last line is still read.
    file.write("srv4\r\n" + QByteArray(300, 'x') + "\r\nsrv5");
    file.close();
    EXPECT_EQ(regedit::domainFileServer(folder, "CORP"), "\\\\SRV5");
    // A domain with no file gives an empty string too.
    EXPECT_EQ(regedit::domainFileServer(folder, "NONE"), "");

    // Each name is refused by isSafeDomainName, and domainFilePath gives an empty path instead of
    // one built from it.
    for (const char* refused : {"", "..", "../CORP", "A/B", "A\\B", "EVIL..", "A\nB"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(regedit::isSafeDomainName(refused));
        EXPECT_EQ(regedit::domainFilePath(folder, refused), "");
    }
    // Dots inside a name are accepted and the name goes into the file name unchanged.
    EXPECT_EQ(regedit::domainFilePath(folder, "CORP.EXAMPLE.COM"), folder + "/Config/domain_CORP.EXAMPLE.COM.cfg");
}

// --- Files -----------------------------------------------------------------------------------

TEST(SelOrdiBdr, StaFilesLoadTrimmedNamesOnlyAndSaveTheListInOrder) {
    ListFixture f;
    // OLD is selected first; loading a file replaces the whole list.
    Dialog d(f, QStringLiteral("OLD"));
    d.chooseDomain(QStringLiteral("TESTDOM"));
    EXPECT_EQ(entries(d.available()), split("CONSOLE,PC1,SLOW"));
    {
        QFile sta(f.file("list.sta"));
        ASSERT_TRUE(sta.open(QIODevice::WriteOnly));
        // Blank line, ';' comment, pc1 in spaces, blank line and a comma name: only pc1 is taken,
        // trimmed but in its own case, and the refused A,B raises no message.
        sta.write("\r\n;PC8\r\n pc1 \r\n   \r\nA,B\r\n");
    }
    // The chosen file name comes with spaces around it, which the dialog trims before opening.
    RegFileDialogs::setNextFileName(QStringLiteral("  ") + f.file("list.sta") + QStringLiteral(" "));
    d.click("button1010");
    EXPECT_EQ(entries(d.selected()), split("pc1"));
    // The available list is updated to leave out the loaded name.
    EXPECT_EQ(entries(d.available()), split("CONSOLE,SLOW"));  // pc1 left it
    EXPECT_TRUE(RegMessages::asked().isEmpty());

    // A file that cannot be read changes nothing and says so; Cancel in the file dialog too.
    RegFileDialogs::setNextFileName(f.file("missing.sta"));
    RegMessages::setNextAnswer(QMessageBox::Ok);
    d.click("button1010");
    ASSERT_EQ(RegMessages::asked().size(), 1);
    EXPECT_EQ(RegMessages::asked()[0].text, QStringLiteral("The file cannot be read: ") + f.file("missing.sta"));
    // An empty name stands for Cancel in the file dialog: nothing is read and the list stays.
    RegFileDialogs::setNextFileName(QString());
    d.click("button1010");
    EXPECT_EQ(entries(d.selected()), split("pc1"));

    // Saving: every entry in list order, CR LF after each; an existing file is replaced.
    d.addName(QStringLiteral("pc2"));
    // pc2 was upper-cased when added, so the file holds PC2 after pc1; the same list.sta is chosen
    // to show it is replaced.
    RegFileDialogs::setNextFileName(f.file("list.sta"));
    d.click("button1015");
    QFile saved(f.file("list.sta"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("pc1\r\nPC2\r\n"));
    saved.close();
    // No file matching *.tmp-* is left in the folder after the save.
    EXPECT_TRUE(QDir(f.folder.path()).entryList({QStringLiteral("*.tmp-*")}, QDir::Files).isEmpty());

    // An empty list gives an empty file; a file that cannot be written is said so.
    d.clickEntry(d.selected(), QStringLiteral("pc1"));
    // Shift-click extends the selection from pc1 to PC2, so both are removed.
    d.clickEntry(d.selected(), QStringLiteral("PC2"), Qt::ShiftModifier);
    d.click("button1011");
    // Save stays visible after the list empties, unlike when the dialog opens with no entry.
    ASSERT_TRUE(d.button("button1015")->isVisible());
    RegFileDialogs::setNextFileName(f.file("list.sta"));
    d.click("button1015");
    // The empty list leaves a file of size 0 in place of the earlier two lines.
    EXPECT_EQ(QFileInfo(f.file("list.sta")).size(), 0);
    RegMessages::reset();
    RegMessages::setNextAnswer(QMessageBox::Ok);
    // A path under folders that do not exist cannot be opened for writing.
    RegFileDialogs::setNextFileName(f.file("no/such/folder/x.sta"));
    d.click("button1015");
    ASSERT_EQ(RegMessages::asked().size(), 1);
    EXPECT_EQ(RegMessages::asked()[0].text,
              QStringLiteral("The file cannot be written: ") + f.file("no/such/folder/x.sta"));
}

// --- OK and Cancel ---------------------------------------------------------------------------

TEST(SelOrdiBdr, OkGivesTheListInOrderAndCancelLeavesItAsItCame) {
    ListFixture f;
    {
        Dialog d(f, QStringLiteral("PC1,PC2"));
        // Removing every entry and pressing OK gives an empty string.
        d.clickEntry(d.selected(), QStringLiteral("PC1"));
        d.clickEntry(d.selected(), QStringLiteral("PC2"), Qt::ControlModifier);
        d.click("button1011");
        d.pressOk();
        EXPECT_EQ(d.dialog.result(), QDialog::Accepted);
        EXPECT_EQ(d.dialog.computerList(), QString());
    }
    {
        Dialog d(f, QStringLiteral("PC1,PC2"));
        // pc3 is upper-cased on adding and ADC comes from ALPHA, the domain shown first; OK joins
        // all with commas in list order.
        d.addName(QStringLiteral("pc3"));
        d.doubleClickEntry(d.available(), QStringLiteral("ADC"));
        d.pressOk();
        EXPECT_EQ(d.dialog.result(), QDialog::Accepted);
        EXPECT_EQ(d.dialog.computerList(), QStringLiteral("PC1,PC2,PC3,ADC"));
    }
    {
        // Cancel gives the list back exactly as passed, space and lower case included, even after
        // a name was added.
        Dialog d(f, QStringLiteral("pc1, pc2"));
        d.addName(QStringLiteral("pc3"));
        d.click("button2");
        EXPECT_EQ(d.dialog.result(), QDialog::Rejected);
        EXPECT_EQ(d.dialog.computerList(), QStringLiteral("pc1, pc2"));
    }
}

// --- Slow networks ---------------------------------------------------------------------------

// The lab's network whose browse list of one domain comes only after a delay.
class SlowBrowse : public platform::NetworkManagement {
public:
    // Forwards every call to the lab's network; only serverEnum for slowDomain sleeps delayMs
    // first, on whatever thread calls it.
    SlowBrowse(platform::NetworkManagement& lab, std::string slowDomain, int delayMs)
        : lab_(lab), slowDomain_(std::move(slowDomain)), delayMs_(delayMs) {}
    int serverEnum(std::uint32_t level, std::uint32_t type, std::string_view domain,
                   std::vector<platform::ServerInfo101>* entries) override {
        if (domain == slowDomain_) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
        return lab_.serverEnum(level, type, domain, entries);
    }
    int serverGetInfo(std::string_view s, std::uint32_t l, platform::ServerInfo101* i) override {
        return lab_.serverGetInfo(s, l, i);
    }
    int wkstaGetInfo(std::string_view s, std::uint32_t l, platform::WkstaInfo102* i) override {
        return lab_.wkstaGetInfo(s, l, i);
    }
    int wkstaUserEnum(std::string_view s, std::uint32_t l, std::vector<platform::WkstaUserInfo1>* e) override {
        return lab_.wkstaUserEnum(s, l, e);
    }
    int userGetInfo(std::string_view s, std::string_view u, std::uint32_t l, platform::UserInfo1* i) override {
        return lab_.userGetInfo(s, u, l, i);
    }
    int getDcName(std::string_view s, std::string_view d, std::string* n) override { return lab_.getDcName(s, d, n); }
    int queryDisplayInformation(std::string_view s, std::uint32_t l, std::uint32_t i, std::uint32_t n,
                                std::uint32_t m, std::vector<platform::NetDisplayMachine>* e) override {
        return lab_.queryDisplayInformation(s, l, i, n, m, e);
    }

private:
    platform::NetworkManagement& lab_;
    std::string slowDomain_;
    int delayMs_;
};

// Points at object without owning it: the aliasing constructor with an empty owner shares no
// control block, so nothing is deleted when the last copy goes, and the object must outlive every
// copy.
template <class T>
std::shared_ptr<T> borrowed(T& object) {
    return std::shared_ptr<T>(std::shared_ptr<T>{}, &object);
}

// TESTDOM's browse list takes 1.5 s: the dialog paints and answers meanwhile under the wait
// cursor; a domain chosen while it is read is the one listed, and the slow reply that comes
// after it is dropped.
TEST(SelOrdiBdr, ASlowDomainLeavesTheDialogAnsweringAndTheNewestReadingFillsTheList) {
    ListFixture f;
    // Every service but the network borrows the lab platform's own, so both platforms see the same
    // lab; the network is set on the next line.
    platform::PlatformServices services{borrowed(f.platform->registry()), nullptr, borrowed(f.platform->security()),
                                        borrowed(f.platform->shutdown()), borrowed(f.platform->files()),
                                        borrowed(f.platform->directory()), borrowed(f.platform->host())};
    // TESTDOM's browse list comes 1500 ms late; the other domains answer as before.
    services.network = std::make_shared<SlowBrowse>(f.platform->network(), "TESTDOM", 1500);
    platform::Platform slow("lab", "slow lab", services);

    // ALPHA is read first, so opening is not delayed by the slow domain.
    Dialog d(slow, f.appFolder(), QStringLiteral("PC9"));
    int ticks = 0;
    // Ticks every 10 ms while the event loop runs; more than 10 ticks in the 300 ms wait shows the
    // loop was not blocked by the read.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);

    QComboBox* combo = d.domains();
    combo->setFocus();
    // End selects the last domain.
    QTest::keyClick(combo, Qt::Key_End);  // TESTDOM, slow
    ASSERT_EQ(combo->currentText(), QStringLiteral("TESTDOM"));
    QTest::qWait(300);
    EXPECT_GT(ticks, 10) << "the event loop ran while the domain had not answered";
    EXPECT_GT(d.dialog.pendingReadings(), 0);
    // While a reading is pending the available list is hidden and a wait cursor overrides the
    // cursor.
    EXPECT_FALSE(d.available()->isVisible());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The dialog answers: a name is typed and added meanwhile (which reads the list again).
    d.field("edit1005")->setFocus();
    QTest::keyClicks(d.field("edit1005"), QStringLiteral("a1"));
    QAbstractButton* add = d.button("button1009");
    // A raw click, since settling here would wait on TESTDOM's reading.
    QTest::mouseClick(add, Qt::LeftButton, Qt::NoModifier, add->rect().center());
    // The selected list changes at once although a reading is pending.
    EXPECT_EQ(entries(d.selected()), split("PC9,A1"));

    QTest::keyClick(combo, Qt::Key_Home);  // ALPHA, while TESTDOM is still read
    ASSERT_EQ(combo->currentText(), QStringLiteral("ALPHA"));
    // After settling, the list must show ALPHA's computers, not TESTDOM's; A1 is selected now, so
    // only ADC is offered.
    d.settle();
    // A short extra wait, so a late TESTDOM reply would have had time to replace the list.
    QTest::qWait(50);
    EXPECT_EQ(entries(d.available()), split("ADC"));
    EXPECT_TRUE(d.available()->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Cancel while the slow domain is read: the dialog closes at once.
    QTest::keyClick(combo, Qt::Key_End);
    // Cancel must return within 1000 ms while the reading takes 1500 ms, so closing does not wait
    // for it.
    const auto before = std::chrono::steady_clock::now();
    QAbstractButton* cancel = d.button("button2");
    QTest::mouseClick(cancel, Qt::LeftButton, Qt::NoModifier, cancel->rect().center());
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
    EXPECT_FALSE(d.dialog.isVisible());
    EXPECT_EQ(d.dialog.result(), QDialog::Rejected);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Rejection gives back the list as passed, without A1.
    EXPECT_EQ(d.dialog.computerList(), QStringLiteral("PC9"));
    // The slow network stays until its reading is over.
    EXPECT_TRUE(harness::waitFor([] { return regedit::NetworkReader::running() == 0; }, 20000));
}

// --- Resizing --------------------------------------------------------------------------------

TEST(SelOrdiBdr, ControlsFollowTheDialogsGrowthByTheirAnchors) {
    ListFixture f;
    Dialog d(f, QStringLiteral("PC1"));
    // The widgets whose geometry is compared before and after the dialog grows.
    const char* names[] = {"list1006", "list1004", "combo1007", "button1008", "button1011",
                           "button1010", "button1015", "button1",  "button2",    "edit1005"};
    std::map<std::string, QRect> before;
    for (const char* name : names) before[name] = d.widget(name)->geometry();
    // Grows the dialog by 200 × 100; processEvents lets the layout apply before geometries are
    // read.
    d.dialog.resize(d.dialog.size() + QSize(200, 100));
    QApplication::processEvents();
    // Checks how far a widget's top-left corner moved and how much its size changed.
    auto moved = [&](const char* name, int dx, int dy, int dw, int dh) {
        SCOPED_TRACE(name);
        const QRect a = before[name], b = d.widget(name)->geometry();
        EXPECT_EQ(b.topLeft() - a.topLeft(), QPoint(dx, dy));
        EXPECT_EQ(b.size() - a.size(), QSize(dw, dh));
    };
    // The extra 200 of width splits evenly: the selected list widens by 100 and the available list
    // moves 100 right and widens by 100; both take the full extra 100 of height.
    moved("list1006", 0, 0, 100, 100);
    moved("list1004", 100, 0, 100, 100);
    moved("combo1007", 100, 0, 100, 0);
    // Move and remove follow the available list's left side; load and save stay left but go down;
    // OK and Cancel keep to the bottom-right corner; the name field keeps its place and size.
    moved("button1008", 100, 0, 0, 0);
    moved("button1011", 100, 0, 0, 0);
    moved("button1010", 0, 100, 0, 0);
    moved("button1015", 0, 100, 0, 0);
    moved("button1", 200, 100, 0, 0);
    moved("button2", 200, 100, 0, 0);
    moved("edit1005", 0, 0, 0, 0);
}

}  // namespace
}  // namespace calimor::test
