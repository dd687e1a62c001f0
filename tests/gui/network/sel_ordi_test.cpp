// The selection dialog "Selection of servers and workstations", driven through its controls on
// the fixture's lab.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "gui_harness.h"
#include "network/sel_ordi.h"
#include "platform/netapi.h"
#include "platform/platform.h"
#include "network_fixture.h"
#include "resources/main_strings.h"
#include "workspace/file_dialogs.h"
#include "workspace/messages.h"

namespace calimor::test {
namespace {

// The exact texts the dialog shows for a duplicate name and for an empty selection.
const QString kAlreadySelected = QStringLiteral("Workstation already selected!");
const QString kNoComputer = QStringLiteral("You must select at least one computer.");

// Wraps one CSelOrdi built on the fixture's platform, job queue and configuration folder, and
// finds its controls by object name.
struct Dialog {
    Dialog(WorkerFixture& f, const QString& list, const QString& title = {}, const QString& osList = {},
           bool saveDefault = false)
        : dialog(*f.platform, f.jobs, f.configFolder, list, title, osList, nullptr, saveDefault) {
        // The dialog fetches domains and available computers once it is shown, so the wait for
        // exposure comes before settle.
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) ADD_FAILURE() << "the dialog was not shown";
        settle();
    }
    // Waits until the domains and the available computers the dialog asked for are in.
    void settle() {
        // ADD_FAILURE does not stop the test, so the checks after a timeout still run and report
        // what the lists hold.
        if (!harness::waitFor([this] { return dialog.pendingCalls() == 0; }, 10000))
            ADD_FAILURE() << "the dialog's lists did not come";
    }
    QListWidget* selected() { return dialog.findChild<QListWidget*>(QStringLiteral("list1006")); }
    QListWidget* available() { return dialog.findChild<QListWidget*>(QStringLiteral("list1004")); }
    QComboBox* domains() { return dialog.findChild<QComboBox*>(QStringLiteral("combo6031")); }
    QLineEdit* field(const char* name) { return dialog.findChild<QLineEdit*>(QLatin1String(name)); }
    QAbstractButton* button(const char* name) { return dialog.findChild<QAbstractButton*>(QLatin1String(name)); }
    QCheckBox* osFilter() { return dialog.findChild<QCheckBox*>(QStringLiteral("check6043")); }
    QString information() { return dialog.findChild<QLabel*>(QStringLiteral("text6042"))->text(); }
    // ASSERT_NE returns only from this helper; a missing button is recorded as a failure and
    // nothing is clicked.
    void click(const char* name) {
        QAbstractButton* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
        settle();
    }
    // Does not settle: the tests check what OK did right after the click.
    void pressOk() {
        auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, ok->rect().center());
    }
    void addName(const QString& typed) {
        harness::typeInto(&dialog, QStringLiteral("edit6023"), typed);
        click("button1009");
    }
    // The range radio is clicked first, since the address fields and the add-range button start
    // disabled while the name radio is on.
    void addRange(const QString& start, const QString& end) {
        click("radio6008");
        harness::typeInto(&dialog, QStringLiteral("address1171"), start);
        harness::typeInto(&dialog, QStringLiteral("address1172"), end);
        click("button1012");
    }

    CSelOrdi dialog;
};

QStringList split(const char* list) {
    const QString text = QString::fromLatin1(list);
    // Splitting an empty string would give one empty entry, so an empty text gives an empty list.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
}

void rightClickEntry(QListWidget* list, const QString& text) {
    QListWidgetItem* item = list->findItems(text, Qt::MatchExactly).value(0);
    ASSERT_NE(item, nullptr) << text.toStdString();
    const QPoint point = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, point);
    // Sent at the clicked point, so the menu opens for the entry under it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, list->viewport()->mapToGlobal(point));
    QApplication::sendEvent(list->viewport(), &event);
}

TEST(SelOrdi, StartsWithTheUpperCasedListTheNameRadioAndNothingToMove) {
    WorkerFixture f;
    // Shows three rules at once: names are upper-cased, " ws9 " is trimmed to WS9, and the second
    // xp1 is kept as a duplicate.
    Dialog d(f, QStringLiteral("xp1, ws9 ,10.0.0.1,xp1"));
    EXPECT_EQ(entries(d.selected()), split("XP1,WS9,10.0.0.1,XP1"));
    EXPECT_TRUE(d.field("edit6023")->isEnabled());
    EXPECT_FALSE(d.field("address1171")->isEnabled());
    // Nothing is selected in either list yet, so adding a range and the move buttons are all off,
    // while saving is on because the list is not empty.
    EXPECT_FALSE(d.button("button1012")->isEnabled());
    EXPECT_FALSE(d.button("button6021")->isEnabled());
    EXPECT_FALSE(d.button("button1011")->isEnabled());
    EXPECT_TRUE(d.button("button1015")->isEnabled());
    EXPECT_EQ(d.dialog.windowTitle(), QStringLiteral("Selection of servers and workstations"));

    Dialog empty(f, QString());
    EXPECT_TRUE(entries(empty.selected()).isEmpty());
    // Saving needs at least one entry, so an empty list leaves the save button off.
    EXPECT_FALSE(empty.button("button1015")->isEnabled());
}

QString stringText(int number) { return QString::fromStdString(mainString(number)); }

QString withArguments(int number, const QStringList& arguments) {
    QString text = stringText(number);
    // Fills the %s markers left to right, one argument each: the first argument takes the first
    // %s.
    for (const QString& argument : arguments) text.replace(text.indexOf(QLatin1String("%s")), 2, argument);
    return text;
}

TEST(SelOrdi, RangesRunEachOctetFromItsStartToItsEnd) {
    const struct {
        const char* start;
        const char* end;
        const char* before;
        const char* after;
        int message;  // 0: none
    } cases[] = {
        {"10.0.1.5", "10.0.2.7", "", "10.0.1.5,10.0.1.6,10.0.1.7,10.0.2.5,10.0.2.6,10.0.2.7", 0},
        {"192.168.1.10", "192.168.2.5", "", "", str::EmptyAddressRange},  // last octet 10 above 5
        {"10.0.2.1", "10.0.1.9", "", "", str::EmptyAddressRange},         // third octet above
        {"10.1.0.1", "10.0.5.9", "", "", str::EmptyAddressRange},         // second octet above
        {"11.0.0.1", "10.0.0.9", "", "", str::EmptyAddressRange},         // first octet above
        {"10.0.0.7", "10.0.0.7", "", "10.0.0.7", 0},
        {" 10.0.0.8 ", "10.0.0.8", "", "10.0.0.8", 0},
        {"0.0.0.0", "10.0.0.7", "", "", 0},                // counts as empty
        {"", "10.0.0.7", "", "", 0},
        {"10.0.0.7", "", "", "", 0},
        {"10.0.0.1", "10.0.0.3", "10.0.0.2", "10.0.0.2,10.0.0.1,10.0.0.2,10.0.0.3", 0},  // duplicates kept
        {"10.0.0.0", "10.1.255.255", "PC1", "PC1", str::AddressRangeTooLarge},  // 131072 addresses
    };
    WorkerFixture f;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " - " << c.end);
        // The fixture is shared by all cases, but each case gets a new dialog and empty stubs.
        Messages::reset();
        Messages::setNextAnswer(QMessageBox::Ok);
        Dialog d(f, QString::fromLatin1(c.before));
        d.addRange(QString::fromLatin1(c.start), QString::fromLatin1(c.end));
        // The add-range button is off while a range is being added, so its return means the range
        // is done.
        QTRY_VERIFY(d.button("button1012")->isEnabled());
        EXPECT_EQ(entries(d.selected()), split(c.after));
        const bool added = QLatin1String(c.after) != QLatin1String(c.before);
        // Saving is on when the list has anything in it: either the range added entries or the
        // list held some at the start.
        EXPECT_EQ(d.button("button1015")->isEnabled(), added || *c.before);
        QStringList expected;
        // An empty range is reported with its two ends; a range too large with its count and the
        // limit.
        if (c.message == str::EmptyAddressRange)
            expected << withArguments(c.message, {QString::fromLatin1(c.start), QString::fromLatin1(c.end)});
        else if (c.message)
            expected << withArguments(c.message, {QStringLiteral("131072"), QStringLiteral("65536")});
        EXPECT_EQ(askedMessages(), expected);
    }
}

// What is typed stays as typed: an address field that does not hold an address is refused by
// name, with the field's text left for the user to mend.
TEST(SelOrdi, AnAddressFieldThatHoldsNoAddressIsRefusedAsTyped) {
    const struct {
        const char* start;
        const char* end;
        // When both fields are bad, only the start field is named, as the last case shows.
        const char* refused;  // the field named by the message
    } cases[] = {
        {"300.1.1.1", "10.0.0.9", "address1171"},
        {"10.0.0.1", "10.0.0.256", "address1172"},
        {"10.0.0", "10.0.0.9", "address1171"},
        {"10.0.0.1.5", "10.0.0.9", "address1171"},
        {"10..0.1", "10.0.0.9", "address1171"},
        {"10.0.0.1", "10.0.0.x", "address1172"},
        {"10.0.0.1", "1000.0.0.1", "address1172"},
        {"10.0.0.1", "10.0.0.-1", "address1172"},
        {"10.0.0.1", "10.0.0.1.", "address1172"},
        {"bad", "worse", "address1171"},  // the first one first
    };
    WorkerFixture f;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " - " << c.end);
        Messages::reset();
        Messages::setNextAnswer(QMessageBox::Ok);
        Dialog d(f, QStringLiteral("PC1"));
        d.addRange(QString::fromLatin1(c.start), QString::fromLatin1(c.end));
        // Both fields keep the text exactly as typed, spaces and bad characters included.
        EXPECT_EQ(d.field("address1171")->text(), QString::fromLatin1(c.start));
        EXPECT_EQ(d.field("address1172")->text(), QString::fromLatin1(c.end));
        QLineEdit* refused = d.field(c.refused);
        EXPECT_EQ(askedMessages(), QStringList{withArguments(str::NotAnAddress, {refused->text()})});
        ASSERT_EQ(Messages::asked().size(), 1);
        EXPECT_EQ(Messages::asked()[0].caption, Messages::errorCaption());
        EXPECT_EQ(entries(d.selected()), split("PC1"));
        // The refused field gets the focus with all its text selected, so typing replaces it.
        EXPECT_TRUE(refused->hasFocus());
        EXPECT_EQ(refused->selectedText(), refused->text());
    }
}

// 10.0.1.0 to 10.0.254.255 is 65,024 addresses: they go in block by block while the dialog
// keeps painting, and nothing can add them twice or take half of them meanwhile.
TEST(SelOrdi, ALargeRangeIsAddedWhileTheDialogKeepsPaintingAndOnlyOnce) {
    WorkerFixture f;
    Messages::reset();
    Dialog d(f, QStringLiteral("PC1"));
    // Counts paint events on the selected list's viewport, to show the list is painted while the
    // range goes in.
    harness::PaintCounter counter(d.selected()->viewport());

    // The third octet runs 1 to 254 and the fourth 0 to 255: 254 × 256 = 65024 addresses, plus PC1
    // makes 65025 entries.
    d.addRange(QStringLiteral("10.0.1.0"), QStringLiteral("10.0.254.255"));
    // The click came back before the range was in: the list is filled from the event loop.
    EXPECT_LT(d.selected()->count(), 65025);
    // While the range goes in, adding a range, OK, saving and loading (button1010) are all off.
    EXPECT_FALSE(d.button("button1012")->isEnabled());
    auto* ok = d.dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(d.button("button1015")->isEnabled());
    EXPECT_FALSE(d.button("button1010")->isEnabled());
    // A second click, and Enter in the field, add nothing more.
    d.click("button1012");
    QTest::keyClick(d.field("address1172"), Qt::Key_Return);
    const int paintsBefore = counter.paints();
    // Up to 60000 ms for the whole range to be added.
    QTRY_VERIFY_WITH_TIMEOUT(d.button("button1012")->isEnabled(), 60000);
    EXPECT_GT(counter.paints(), paintsBefore + 1);  // painted between blocks, not only at the end
    EXPECT_TRUE(Messages::asked().isEmpty());
    ASSERT_EQ(d.selected()->count(), 65025);
    EXPECT_EQ(d.selected()->item(0)->text(), QStringLiteral("PC1"));
    EXPECT_EQ(d.selected()->item(1)->text(), QStringLiteral("10.0.1.0"));
    // Item 0 is PC1, so item 1 + 255 = 256 is the last address of 10.0.1.x and item 257 starts
    // 10.0.2.x.
    EXPECT_EQ(d.selected()->item(256)->text(), QStringLiteral("10.0.1.255"));
    EXPECT_EQ(d.selected()->item(257)->text(), QStringLiteral("10.0.2.0"));
    EXPECT_EQ(d.selected()->item(65024)->text(), QStringLiteral("10.0.254.255"));
    EXPECT_TRUE(d.button("button1015")->isEnabled());
    EXPECT_TRUE(ok->isEnabled());
    d.pressOk();
    EXPECT_EQ(d.dialog.result(), QDialog::Accepted);
    // The list comes back joined by commas: 65025 entries have 65024 commas between them.
    EXPECT_EQ(d.dialog.computerList().count(QLatin1Char(',')), 65024);
}

TEST(SelOrdi, TypedNamesAreUpperCasedTrimmedAndNeverTwice) {
    WorkerFixture f;
    Dialog d(f, QStringLiteral("ws9"));
    const struct {
        const char* typed;
        const char* selected;
        const char* message;  // empty: none
        const char* fieldAfter;
    } steps[] = {
        {"  xp1  ", "WS9,XP1", "", ""},
        {"Xp1", "WS9,XP1", "Workstation already selected!", "XP1"},
        {"ws9", "WS9,XP1", "Workstation already selected!", "WS9"},
        {"   ", "WS9,XP1", "", ""},
        {"pc-new", "WS9,XP1,PC-NEW", "", ""},
        {"ws01,dc01", "WS9,XP1,PC-NEW",
         "\"WS01,DC01\" cannot be the name of a computer: it holds a character that computer names "
         "cannot hold.", "WS01,DC01"},
        {"pc 2", "WS9,XP1,PC-NEW", "\"PC 2\" cannot be the name of a computer: it holds a character "
         "that computer names cannot hold.", "PC 2"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.typed);
        Messages::reset();
        // A message answer is loaded only for steps that expect a message.
        if (*s.message) Messages::setNextAnswer(QMessageBox::Ok);
        d.addName(QString::fromLatin1(s.typed));
        EXPECT_EQ(entries(d.selected()), split(s.selected));
        EXPECT_EQ(askedMessages(), *s.message ? QStringList{QString::fromLatin1(s.message)} : QStringList());
        EXPECT_EQ(d.field("edit6023")->text().trimmed(), QString::fromLatin1(s.fieldAfter));
        EXPECT_TRUE(d.field("edit6023")->hasFocus());
    }
    // Enter in the field adds the name; the dialog stays open.
    harness::typeInto(&d.dialog, QStringLiteral("edit6023"), QStringLiteral("pc-enter"));
    // Return adds the typed name rather than pressing OK, which would close the dialog.
    QTest::keyClick(d.field("edit6023"), Qt::Key_Return);
    d.settle();
    EXPECT_EQ(entries(d.selected()), split("WS9,XP1,PC-NEW,PC-ENTER"));
    EXPECT_TRUE(d.dialog.isVisible());
    // XP1 came from the browse list: once selected it is no longer available.
    EXPECT_FALSE(entries(d.available()).contains(QStringLiteral("XP1")));
    EXPECT_TRUE(entries(d.available()).contains(QStringLiteral("VISTA1")));
}

TEST(SelOrdi, ADomainOffersItsNtComputersThenTheControllersOtherAccounts) {
    const QString title = QStringLiteral("Hide the clock");
    const struct {
        const char* osList;
        bool filter;
        // Browse-list computers come first with picture kBrowsePicture, then the controller's
        // other accounts with kAccountPicture.
        const char* browse;    // picture 4, in the browse list's order
        const char* accounts;  // picture 5, from the controller
    } cases[] = {
        {"Windows XP, Windows VISTA", false, "CONSOLE,DC1,NT4WS,SRV2K,VISTA1", "HIDDEN,LAPTOP1"},
        // NT4WS is "Windows NT": only a list naming it keeps it; the computers filtered out of
        // the browse list come back as accounts, W98 (not NT) never does.
        {"Windows XP, Windows VISTA", true, "CONSOLE,VISTA1", "DC1,HIDDEN,LAPTOP1,NT4WS,SRV2K"},
        {"Windows 2003", true, "DC1", "CONSOLE,HIDDEN,LAPTOP1,NT4WS,SRV2K,VISTA1"},
        {"Windows 2000, Windows NT", true, "NT4WS,SRV2K", "CONSOLE,DC1,HIDDEN,LAPTOP1,VISTA1"},
    };
    WorkerFixture f;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.osList << (c.filter ? " filtered" : ""));
        Dialog d(f, QStringLiteral("xp1"), title, QString::fromLatin1(c.osList));
        EXPECT_EQ(d.domains()->currentText(), QStringLiteral("TESTDOM"));
        // A named OS list that is not the all-versions text shows the filter checkbox.
        ASSERT_TRUE(d.osFilter()->isVisible());
        if (c.filter) d.click("check6043");
        QStringList expected = split(c.browse) + split(c.accounts);
        QList<int> expectedPictures;
        // The first entries, as many as the browse part holds, get the browse picture and the rest
        // the account picture.
        for (qsizetype i = 0; i < expected.size(); ++i)
            expectedPictures << (i < split(c.browse).size() ? CSelOrdi::kBrowsePicture : CSelOrdi::kAccountPicture);
        EXPECT_EQ(entries(d.available()), expected);
        EXPECT_EQ(pictures(d.available()), expectedPictures);
        if (c.filter) {  // and back to the whole domain
            d.click("check6043");
            EXPECT_EQ(entries(d.available()), split("CONSOLE,DC1,NT4WS,SRV2K,VISTA1,HIDDEN,LAPTOP1"));
        }
    }
}

// The lab's network with what a server that never stops answering gives: a browse list the
// service had to cut (more data), and a controller whose accounts have no end.
class EndlessNetwork : public platform::NetworkManagement {
public:
    explicit EndlessNetwork(platform::NetworkManagement& lab) : lab_(lab) {}
    bool browseCut = false;
    bool endlessAccounts = false;
    // Counts calls to queryDisplayInformation while the endless accounts switch is on.
    int accountCalls = 0;

    int serverEnum(std::uint32_t level, std::uint32_t serverType, std::string_view domain,
                   std::vector<platform::ServerInfo101>* entries) override {
        const int rc = lab_.serverEnum(level, serverType, domain, entries);
        // The lab has already filled the entries, so the dialog gets the whole list but told it is
        // cut. The domain enumeration is left as it is so the domain combo still fills.
        return rc == 0 && browseCut && serverType != platform::sv::DomainEnum ? platform::err::MoreData : rc;
    }
    int serverGetInfo(std::string_view server, std::uint32_t level, platform::ServerInfo101* info) override {
        return lab_.serverGetInfo(server, level, info);
    }
    int wkstaGetInfo(std::string_view server, std::uint32_t level, platform::WkstaInfo102* info) override {
        return lab_.wkstaGetInfo(server, level, info);
    }
    int wkstaUserEnum(std::string_view server, std::uint32_t level,
                      std::vector<platform::WkstaUserInfo1>* entries) override {
        return lab_.wkstaUserEnum(server, level, entries);
    }
    int userGetInfo(std::string_view server, std::string_view user, std::uint32_t level,
                    platform::UserInfo1* info) override {
        return lab_.userGetInfo(server, user, level, info);
    }
    int getDcName(std::string_view server, std::string_view domain, std::string* dcName) override {
        return lab_.getDcName(server, domain, dcName);
    }
    int queryDisplayInformation(std::string_view server, std::uint32_t level, std::uint32_t index,
                                std::uint32_t entriesRequested, std::uint32_t preferredMaxLength,
                                std::vector<platform::NetDisplayMachine>* entries) override {
        if (!endlessAccounts)
            return lab_.queryDisplayInformation(server, level, index, entriesRequested, preferredMaxLength, entries);
        ++accountCalls;
        // One account per block, and the index leaps on: the bound is reached in a few calls.
        *entries = {{"ACCT" + std::to_string(index) + "$", "", 0, 1000, index + 40000}};
        // MoreData on every call, so only the dialog's own bound ends the reading.
        return platform::err::MoreData;
    }

private:
    platform::NetworkManagement& lab_;
};

template <typename Service>
std::shared_ptr<Service> borrowed(Service& service) {
    // The deleter does nothing, so the services stay owned by the lab platform and are not freed
    // by this pointer.
    return std::shared_ptr<Service>(&service, [](Service*) {});
}

TEST(SelOrdi, AListCutShortIsShownWithAMessage) {
    // Declared before the fixture, so it is destroyed after it and the services stay alive until
    // the job queue has stopped.
    std::unique_ptr<platform::Platform> lab;  // outlives the fixture's job queue
    WorkerFixture f;
    lab = std::move(f.platform);
    // Wraps the lab's own network; the new platform below takes the wrapper and borrows the lab's
    // other services.
    auto network = std::make_shared<EndlessNetwork>(lab->network());
    f.platform = std::make_unique<platform::Platform>(
        "lab", "endless",
        platform::PlatformServices{borrowed(lab->registry()), network, borrowed(lab->security()),
                                   borrowed(lab->shutdown()), borrowed(lab->files()), borrowed(lab->directory()),
                                   borrowed(lab->host())});
    const struct {
        const char* what;
        bool browseCut, endlessAccounts;
        const char* accounts;  // after the browse list's computers
        // One message for each list the dialog got cut: 2 when both are.
        int messages;
    } cases[] = {
        {"a browse list the service cut", true, false, "HIDDEN,LAPTOP1", 1},
        {"a controller whose accounts have no end", false, true, "ACCT0,ACCT40000,ACCT80000", 1},
        {"both", true, true, "ACCT0,ACCT40000,ACCT80000", 2},
        {"neither", false, false, "HIDDEN,LAPTOP1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        network->browseCut = c.browseCut;
        network->endlessAccounts = c.endlessAccounts;
        network->accountCalls = 0;
        Messages::reset();
        // One Ok answer for each message expected.
        for (int i = 0; i < c.messages; ++i) Messages::setNextAnswer(QMessageBox::Ok);
        Dialog d(f, QStringLiteral("xp1"));
        // The browse-list computers show in every case, even when that list is reported cut.
        EXPECT_EQ(entries(d.available()), split("CONSOLE,DC1,NT4WS,SRV2K,VISTA1") + split(c.accounts));
        // QStringList(n, text) holds the same text n times, so n messages of the cut text are
        // expected.
        EXPECT_EQ(askedMessages(), QStringList(c.messages, stringText(str::ComputerListCut)));
        if (c.endlessAccounts) {
            // Reading stops after three calls, which is why exactly three ACCT entries are listed.
            EXPECT_EQ(network->accountCalls, 3);
        }
    }
    // Clears what the last case recorded before the fixture goes.
    Messages::reset();
}

TEST(SelOrdi, ThePrimaryDomainIsChosenFirstAndAnotherDomainRefillsTheList) {
    WorkerFixture f;
    {
        // This dialog is destroyed at the end of the block, before the primary domain value is
        // changed.
        Dialog d(f, QString());
        // The domain chosen first is the one stored in CachePrimaryDomain by the fixture.
        EXPECT_EQ(d.domains()->currentText(), QStringLiteral("TESTDOM"));
        d.domains()->setCurrentIndex(d.domains()->findText(QStringLiteral("ALPHA")));
        d.settle();
        // ALPHA has no controller, so only its browse-list computer is listed and no accounts
        // follow.
        EXPECT_EQ(entries(d.available()), split("A1"));  // ALPHA has no controller
    }
    std::string error;
    ASSERT_TRUE(f.lab->setValue("CONSOLE",
                                "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\WinLogon",
                                "CachePrimaryDomain", platform::reg::Sz, std::string("NOSUCH", 7), &error));
    Dialog d(f, QString());
    // A primary domain that is not among the domains leaves ALPHA chosen, with its list.
    EXPECT_EQ(d.domains()->currentText(), QStringLiteral("ALPHA"));
    EXPECT_EQ(entries(d.available()), split("A1"));
}

TEST(SelOrdi, ComputersMoveBetweenTheListsByButtonsDoubleClicksAndMenus) {
    WorkerFixture f;
    Dialog d(f, QString());
    EXPECT_FALSE(d.button("button1015")->isEnabled());

    // VISTA1 is clicked first, yet the selection lists DC1 first: the entries move in the
    // available list's order, not in click order.
    selectEntries(d.available(), {QStringLiteral("VISTA1"), QStringLiteral("DC1")});
    EXPECT_TRUE(d.button("button6021")->isEnabled());
    d.click("button6021");
    EXPECT_EQ(entries(d.selected()), split("DC1,VISTA1"));
    EXPECT_FALSE(entries(d.available()).contains(QStringLiteral("DC1")));
    EXPECT_TRUE(d.button("button1015")->isEnabled());
    // The moved entries are no longer selected in the available list, so the add button turns off
    // again.
    EXPECT_FALSE(d.button("button6021")->isEnabled());

    QListWidgetItem* nt4 = d.available()->findItems(QStringLiteral("NT4WS"), Qt::MatchExactly).value(0);
    ASSERT_NE(nt4, nullptr);
    const QPoint point = d.available()->visualItemRect(nt4).center();
    QTest::mouseClick(d.available()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    // The single click selects NT4WS first, then the double click on it adds it.
    QTest::mouseDClick(d.available()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_EQ(entries(d.selected()), split("DC1,VISTA1,NT4WS"));

    QStringList seen;
    // Chooses the menu action with id 6021, the same number as the add button, in the next popup,
    // and records the texts it offered.
    harness::chooseInNextPopup(6021, &seen);
    rightClickEntry(d.available(), QStringLiteral("LAPTOP1"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("&Add")});
    EXPECT_EQ(entries(d.selected()), split("DC1,VISTA1,NT4WS,LAPTOP1"));

    // Taking back: the last one removed goes to the name field, the others return to the list.
    selectEntries(d.selected(), {QStringLiteral("DC1"), QStringLiteral("NT4WS")});
    EXPECT_TRUE(d.button("button1011")->isEnabled());
    d.click("button1011");
    EXPECT_EQ(entries(d.selected()), split("VISTA1,LAPTOP1"));
    EXPECT_EQ(d.field("edit6023")->text(), QStringLiteral("NT4WS"));
    // DC1 and NT4WS go back to the browse part; XP1 is listed because this dialog did not start
    // with it, while VISTA1 and LAPTOP1 stay selected.
    EXPECT_EQ(entries(d.available()), split("CONSOLE,DC1,NT4WS,SRV2K,XP1,HIDDEN"));

    harness::chooseInNextPopup(1011, &seen);
    rightClickEntry(d.selected(), QStringLiteral("LAPTOP1"));
    d.settle();
    EXPECT_EQ(seen, QStringList{QStringLiteral("&Remove")});
    EXPECT_EQ(entries(d.selected()), split("VISTA1"));
    EXPECT_EQ(d.field("edit6023")->text(), QStringLiteral("LAPTOP1"));
    EXPECT_TRUE(entries(d.available()).contains(QStringLiteral("LAPTOP1")));
}

TEST(SelOrdi, LoadReplacesTheSelectionWithTheDialogsReaderAndSaveWritesIt) {
    WorkerFixture f;
    const std::string list = f.file("list.sta");
    // Holds a line starting with ;, a blank line, a name with spaces around it, and a duplicate.
    f.writeFile(list, "; kept out\r\n\r\n  vista1  \r\nPC1\r\nPC1\r\n");
    Dialog d(f, QStringLiteral("XP1"));

    // The spaces around the file name chosen are trimmed before the file is read.
    FileDialogs::setNextFileName(QStringLiteral("  %1  ").arg(QString::fromStdString(list)));
    d.click("button1010");
    EXPECT_EQ(entries(d.selected()), split("vista1,PC1,PC1"));  // names are not upper-cased
    // The loaded vista1 differs in case from the available VISTA1, so VISTA1 stays available.
    EXPECT_TRUE(entries(d.available()).contains(QStringLiteral("VISTA1")));  // other case: stays
    ASSERT_EQ(FileDialogs::asked().size(), 1);
    EXPECT_EQ(FileDialogs::asked()[0].kind, FileDialogs::Kind::Open);

    // A second load replaces the selection, and VISTA1 now matches exactly, so it leaves the
    // available list.
    f.writeFile(list, "VISTA1\r\n");
    FileDialogs::setNextFileName(QString::fromStdString(list));
    d.click("button1010");
    EXPECT_EQ(entries(d.selected()), split("VISTA1"));
    EXPECT_FALSE(entries(d.available()).contains(QStringLiteral("VISTA1")));

    // A file that cannot be opened, and Cancel, leave the selection as it is.
    FileDialogs::setNextFileName(QString::fromStdString(f.file("missing.sta")));
    d.click("button1010");
    // An empty file name stands for Cancel.
    FileDialogs::setNextFileName(QString());
    d.click("button1010");
    EXPECT_EQ(entries(d.selected()), split("VISTA1"));

    d.addName(QStringLiteral("pc7"));
    const std::string saved = f.file("saved");
    FileDialogs::setNextFileName(QString::fromStdString(saved));
    d.click("button1015");
    // The .sta extension is appended to the name chosen, and each entry ends with \r\n.
    EXPECT_EQ(f.readFile(saved + ".sta"), "VISTA1\r\nPC7\r\n");
    EXPECT_EQ(FileDialogs::asked().back().kind, FileDialogs::Kind::Save);

    // An empty selection is not saved.
    selectEntries(d.selected(), {QStringLiteral("VISTA1"), QStringLiteral("PC7")});
    d.click("button1011");
    Messages::setNextAnswer(QMessageBox::Ok);
    const int dialogsBefore = int(FileDialogs::asked().size());
    d.click("button1015");
    EXPECT_EQ(askedMessages(), QStringList{kNoComputer});
    // The empty selection is refused before a save dialog is asked for.
    EXPECT_EQ(FileDialogs::asked().size(), dialogsBefore);
}

// A list saved where no file can be written says so, and nothing else changes: the selection
// stays, and any file already at the place stays as it was.
TEST(SelOrdi, AListThatCannotBeSavedSaysSo) {
    WorkerFixture f;
    const std::string plainFile = f.file("plain.txt");
    f.writeFile(plainFile, "not a folder\r\n");
    const std::string folderInTheWay = f.file("taken.sta");
    QDir().mkpath(QString::fromStdString(folderInTheWay));
    // Each place fails differently: its folder is a plain file, its folder does not exist, or a
    // folder stands at the path itself.
    const std::string places[] = {
        plainFile + "/list.sta",               // its folder is a file
        f.file("no/such/folder/list.sta"),     // its folder does not exist
        folderInTheWay,                        // a folder stands there
    };
    Dialog d(f, QStringLiteral("PC1,PC2"));
    for (const std::string& place : places) {
        SCOPED_TRACE(place);
        Messages::reset();
        Messages::setNextAnswer(QMessageBox::Ok);
        FileDialogs::setNextFileName(QString::fromStdString(place));
        d.click("button1015");
        EXPECT_EQ(askedMessages(), QStringList{withArguments(str::FileNotWritten, {QString::fromStdString(place)})});
        ASSERT_EQ(Messages::asked().size(), 1);
        EXPECT_EQ(Messages::asked()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(entries(d.selected()), split("PC1,PC2"));
    }
    EXPECT_EQ(f.readFile(plainFile), "not a folder\r\n");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folderInTheWay)).isDir());

    // The default list: OK still takes the computers for this run, and says the file is not kept.
    QDir().mkpath(QString::fromStdString(f.defaultFile()));
    Messages::reset();
    Messages::setNextAnswer(QMessageBox::Ok);
    Dialog edit(f, QStringLiteral("PC3"), {}, {}, /*saveDefault=*/true);
    edit.pressOk();
    EXPECT_EQ(askedMessages(), QStringList{withArguments(str::FileNotWritten, {QString::fromStdString(f.defaultFile())})});
    // The list is still accepted and returned for this run, though its file could not be written.
    EXPECT_EQ(edit.dialog.result(), QDialog::Accepted);
    EXPECT_EQ(edit.dialog.computerList(), QStringLiteral("PC3"));
}

TEST(SelOrdi, OkRefusesAnEmptySelectionAndWritesTheDefaultListOnlyWhenAsked) {
    WorkerFixture f;
    {
        Dialog d(f, QString(), {}, {}, /*saveDefault=*/true);
        Messages::setNextAnswer(QMessageBox::Ok);
        d.pressOk();
        EXPECT_EQ(askedMessages(), QStringList{kNoComputer});
        EXPECT_TRUE(d.dialog.isVisible());
        // Result stays Rejected because the dialog was neither accepted nor closed.
        EXPECT_EQ(d.dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(f.defaultFile())));

        d.addName(QStringLiteral("pc2"));
        d.addRange(QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2"));
        d.pressOk();
        EXPECT_EQ(d.dialog.result(), QDialog::Accepted);
        // Entries keep the order they were added in: the typed name, then the two addresses of the
        // range.
        EXPECT_EQ(d.dialog.computerList(), QStringLiteral("PC2,10.0.0.1,10.0.0.2"));
        EXPECT_EQ(d.dialog.firstComputer(), QStringLiteral("PC2"));
        // With saveDefault on, OK writes the default list, one entry per \r\n line.
        EXPECT_EQ(f.readFile(f.defaultFile()), "PC2\r\n10.0.0.1\r\n10.0.0.2\r\n");
    }
    f.writeFile(f.defaultFile(), "OLD\r\n");
    // Built without saveDefault, so the old default file must stay as it was.
    Dialog d(f, QStringLiteral("pc3"), QStringLiteral("An action"), QStringLiteral("Windows XP"));
    d.pressOk();
    EXPECT_EQ(d.dialog.computerList(), QStringLiteral("PC3"));
    EXPECT_EQ(f.readFile(f.defaultFile()), "OLD\r\n");
}

TEST(SelOrdi, TheInformationTextSaysWhatTheSelectionIsFor) {
    WorkerFixture f;
    const QString allVersions = QString::fromStdString(mainString(str::AllVersions));
    const struct {
        QString title;
        QString osList;
        QString information;
        bool filterShown;
    } cases[] = {
        {{}, {}, QString::fromStdString(mainString(50)), false},
        {QStringLiteral("Hide the clock %s"), QStringLiteral("Windows XP, Windows 2000"),
         QStringLiteral("Select your servers and workstations which the action: \"Hide the clock %s\" "
                        "applies. This action covers the OS: \"Windows XP, Windows 2000\""),
         true},
        {QStringLiteral("Hide the clock"), allVersions,
         QStringLiteral("Select your servers and workstations which the action: \"Hide the clock\" "
                        "applies. This action covers the OS: \"%1\"").arg(allVersions),
         false},
        {QStringLiteral("Hide the clock"), allVersions + QLatin1Char(' '), QString(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " / " + c.osList.toStdString());
        Dialog d(f, QStringLiteral("PC1"), c.title, c.osList);
        if (!c.information.isEmpty()) {
            EXPECT_EQ(d.information(), c.information);
        }
        EXPECT_EQ(d.osFilter()->isVisible(), c.filterShown);
    }
}

// DC1 answers slowly: its accounts are read on a worker while the dialog paints and answers,
// under the wait cursor. A domain chosen meanwhile is the one listed; the slow reply that
// comes after it is dropped, never mixed in.
TEST(SelOrdi, ASlowControllerLeavesTheDialogAnsweringAndTheNewestDomainIsListed) {
    WorkerFixture f;
    std::string error;
    // DC1's answers are delayed, so the accounts are still being read while the checks below run.
    ASSERT_TRUE(f.lab->setComputerField("DC1", "latency", "700", &error)) << error;
    CSelOrdi dialog(*f.platform, f.jobs, f.configFolder, QStringLiteral("XP1"), QStringLiteral("Hide the clock"),
                    QStringLiteral("Windows XP, Windows VISTA"));
    auto* filter = dialog.findChild<QCheckBox*>(QStringLiteral("check6043"));
    auto* domains = dialog.findChild<QComboBox*>(QStringLiteral("combo6031"));
    auto* available = dialog.findChild<QListWidget*>(QStringLiteral("list1004"));
    int ticks = 0;
    // Ticks every 10 ms; the count shows whether the event loop kept running while the dialog
    // waited.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    // Application modal, as the dialog is when it is used, so the event loop it runs in is the one
    // measured.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    ASSERT_TRUE(harness::waitFor([&] { return domains->count() > 0; }));
    EXPECT_EQ(domains->currentText(), QStringLiteral("TESTDOM"));
    QTest::qWait(300);
    EXPECT_GT(ticks, 5) << "the event loop ran while the controller had not answered";
    // After 300 ms DC1 has still not answered, so a call is pending, no computer is listed yet and
    // the wait cursor is up.
    EXPECT_GT(dialog.pendingCalls(), 0);
    EXPECT_EQ(entries(available), QStringList());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // Up moves the combo to the entry before TESTDOM.
    QTest::keyClick(domains, Qt::Key_Up);  // ALPHA, while TESTDOM is still read
    ASSERT_EQ(domains->currentText(), QStringLiteral("ALPHA"));
    ASSERT_TRUE(harness::waitFor([&] { return dialog.pendingCalls() == 0; }, 10000));
    QTest::qWait(50);
    // Only ALPHA's computer is listed: the late TESTDOM reply is dropped once it comes.
    EXPECT_EQ(entries(available), split("A1"));
    EXPECT_TRUE(available->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Back to TESTDOM, and the filter on and off while it is read: one list, each name once.
    QTest::keyClick(domains, Qt::Key_Down);
    // Clicked near the left edge, on the box itself; two clicks turn the filter on and off again
    // while TESTDOM is still being read.
    for (int i = 0; i < 2; ++i) QTest::mouseClick(filter, Qt::LeftButton, Qt::NoModifier, QPoint(5, filter->height() / 2));
    EXPECT_FALSE(filter->isChecked());
    ASSERT_TRUE(harness::waitFor([&] { return dialog.pendingCalls() == 0; }, 10000));
    QTest::qWait(50);
    // The whole domain, each name once: the replies of the filter's two states are not added
    // together.
    EXPECT_EQ(entries(available), split("CONSOLE,DC1,NT4WS,SRV2K,VISTA1,HIDDEN,LAPTOP1"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace calimor::test
