// The boot menu file: reading files of every shape, writing the menu back without losing
// lines, finding the file on a computer's drives and replacing it with its backup.

#include <gtest/gtest.h>

#include "network/boot_file.h"
#include "platform/files.h"
#include "platform/lab/lab.h"
#include "platform/lab/lab_platform.h"
#include "test_lab.h"

namespace calimor {
namespace {

using namespace platform;
using testing::TempDir;

using Lines = std::vector<std::string>;
using namespace std::string_literals;

// Tests boot menu handling in two layers. Text functions split a boot file into timeout, system
// entries, extra loader lines and other sections, then write it back with a chosen default. File
// functions search a computer's drives for the file and save it with a backup, run through a lab
// platform stored in a temporary database. kClassic is a three-system CRLF file with [boot loader]
// first, reused as the file found on a drive and as the content a backup must keep.
const char* const kClassic =
    "[boot loader]\r\n"
    "timeout=30\r\n"
    "default=multi(0)disk(0)rdisk(0)partition(1)\\WINDOWS\r\n"
    "[operating systems]\r\n"
    "multi(0)disk(0)rdisk(0)partition(1)\\WINDOWS=\"Windows XP\" /fastdetect\r\n"
    "multi(0)disk(0)rdisk(0)partition(2)\\WINNT=\"Windows 2000\" /fastdetect\r\n"
    "C:\\CMDCONS\\BOOTSECT.DAT=\"Recovery Console\" /cmdcons\r\n";

// Section names match in any case. LF, CR and CRLF all end a line, and blank or space-only lines
// vanish. The default line is not kept, since writing regenerates it. Without a section header,
// TimeOut = 10 still sets the timeout, and the value keeps the text after "=" with its leading
// space, giving " 10". DEFAULT and TIMEOUT count only as keys, not inside a description.
TEST(BootFileReading, FilesOfEveryShape) {
    // data is a std::string so a row can hold NUL bytes; the binary row needs the s suffix,
    // because a plain literal would stop at \x00.
    struct Case {
        const char* what;
        std::string data;
        std::string timeout;
        Lines systems;
        Lines loader;
        Lines other;
    } cases[] = {
        {"classic", kClassic, "30",
         {"multi(0)disk(0)rdisk(0)partition(1)\\WINDOWS=\"Windows XP\" /fastdetect",
          "multi(0)disk(0)rdisk(0)partition(2)\\WINNT=\"Windows 2000\" /fastdetect",
          "C:\\CMDCONS\\BOOTSECT.DAT=\"Recovery Console\" /cmdcons"},
         {}, {}},
        {"LF and CR line ends, blank lines", "[Boot Loader]\ntimeout=5\r\n\n  \rdefault=a\r[OPERATING SYSTEMS]\na=\"A\"\n",
         "5", {"a=\"A\""}, {}, {}},
        {"no section at all", "TimeOut = 10\nx=\"X\"\ny=\"Y\"", " 10", {"x=\"X\"", "y=\"Y\""}, {}, {}},
        {"DEFAULT and TIMEOUT inside descriptions are systems",
         "[boot loader]\ntimeout=3\n[operating systems]\nm=\"Windows (default)\"\nn=\"TIMEOUT test\" /DEFAULT\n",
         "3", {"m=\"Windows (default)\"", "n=\"TIMEOUT test\" /DEFAULT"}, {}, {}},
        {"other keys and sections are kept apart",
         "[boot loader]\ntimeout=30\nredirect=COM1\ndefault=m\n[operating systems]\nm=\"M\"\n[debug]\nport=COM2\n",
         "30", {"m=\"M\""}, {"redirect=COM1"}, {"[debug]", "port=COM2"}},
        {"a system without a description", "[operating systems]\nC:\\BOOTSECT.DOS\n", "", {"C:\\BOOTSECT.DOS"}, {}, {}},
        {"binary bytes", "[operating systems]\nm=\"\xff\x00\x01\"\n"s, "", {"m=\"\xff\x00\x01\""s}, {}, {}},
        {"a very long line", "[operating systems]\nm=\"" + std::string(5000, 'w') + "\"\n", "",
         {"m=\"" + std::string(5000, 'w') + "\""}, {}, {}},
        {"empty", "", "", {}, {}, {}},
    };
    for (const Case& c : cases) {
        // Tags every failure in this pass with the row's name.
        SCOPED_TRACE(c.what);
        const BootFile file = parseBootFile(c.data);
        EXPECT_EQ(file.timeoutText, c.timeout);
        EXPECT_EQ(file.systems, c.systems);
        EXPECT_EQ(file.loaderLines, c.loader);
        EXPECT_EQ(file.otherLines, c.other);
    }
}

// Writing gives the timeout from the argument, then default set to the chosen system's part before
// "=", then the remaining loader lines, then the chosen system first and the others in their
// order, then the other sections, all ending in CRLF. Index 1 moves b ahead of a.
TEST(BootFileWriting, ChosenSystemFirstAndEveryOtherLineKept) {
    BootFile file = parseBootFile(
        "[boot loader]\ntimeout=30\nredirect=COM1\ndefault=a\n[operating systems]\n"
        "a=\"Windows XP\" /fastdetect\nb=\"Windows 2000\"\nC:\\BOOTSECT.DOS\n[debug]\nport=COM2\n");
    EXPECT_EQ(bootFileText(file, "12", 1),
              "[boot loader]\r\ntimeout=12\r\ndefault=b\r\nredirect=COM1\r\n[operating systems]\r\n"
              "b=\"Windows 2000\"\r\na=\"Windows XP\" /fastdetect\r\nC:\\BOOTSECT.DOS\r\n[debug]\r\nport=COM2\r\n");
    // A system without "=" is written as it was, and is its own path.
    EXPECT_EQ(bootFileText(file, "0", 2).substr(0, 51), "[boot loader]\r\ntimeout=0\r\ndefault=C:\\BOOTSECT.DOS\r\n");

    // Reading what was written gives the same menu, the chosen system first.
    const BootFile again = parseBootFile(bootFileText(file, "12", 1));
    EXPECT_EQ(again.systems, (Lines{"b=\"Windows 2000\"", "a=\"Windows XP\" /fastdetect", "C:\\BOOTSECT.DOS"}));
    EXPECT_EQ(again.loaderLines, file.loaderLines);
    EXPECT_EQ(again.otherLines, file.otherLines);
    EXPECT_EQ(again.timeoutText, "12");

    // Empty entries are left out.
    file.systems[0].clear();
    EXPECT_EQ(parseBootFile(bootFileText(file, "1", 1)).systems, (Lines{"b=\"Windows 2000\"", "C:\\BOOTSECT.DOS"}));
}

// Candidates are drives C to G. When the computer name equals the local name exactly, case
// included, plain drive paths are given; otherwise the computer's administrative shares. The
// backup name changes the INI at the end of the path, so the INI inside MINI-PC is untouched. A
// description is everything after the first "=", or the whole line without one; a path is
// everything before the first "=".
TEST(BootFilePaths, CandidatesDescriptionsAndBackup) {
    EXPECT_EQ(bootFileCandidates("PC1", "CONSOLE"),
              (Lines{"\\\\PC1\\C$\\BOOT.INI", "\\\\PC1\\D$\\BOOT.INI", "\\\\PC1\\E$\\BOOT.INI", "\\\\PC1\\F$\\BOOT.INI",
                     "\\\\PC1\\G$\\BOOT.INI"}));
    EXPECT_EQ(bootFileCandidates("CONSOLE", "CONSOLE").front(), "C:\\BOOT.INI");
    EXPECT_EQ(bootFileCandidates("CONSOLE", "CONSOLE").back(), "G:\\BOOT.INI");
    EXPECT_EQ(bootFileCandidates("console", "CONSOLE").front(), "\\\\console\\C$\\BOOT.INI") << "an exact match only";

    EXPECT_EQ(backupPathOf("\\\\PC1\\C$\\BOOT.INI"), "\\\\PC1\\C$\\BOOT..OLD");
    EXPECT_EQ(backupPathOf("C:\\BOOT.INI"), "C:\\BOOT..OLD");
    EXPECT_EQ(backupPathOf("\\\\MINI-PC\\D$\\BOOT.INI"), "\\\\MINI-PC\\D$\\BOOT..OLD") << "not cut in the computer name";

    EXPECT_EQ(systemDescription("a=\"Windows XP\" /fastdetect"), "\"Windows XP\" /fastdetect");
    EXPECT_EQ(systemDescription("C:\\BOOTSECT.DOS"), "C:\\BOOTSECT.DOS");
    EXPECT_EQ(systemPath("a=b=c"), "a");
}

// Each test gets a fresh lab database in a temporary directory and a platform over it. files()
// goes through the platform as the code under test does, while put and get reach the lab directly
// to set up and inspect drives.
class BootFileOnLab : public ::testing::Test {
protected:
    void SetUp() override {
        lab_ = testing::makeTestLab(dir_.file("lab.db"));
        ASSERT_TRUE(lab_);
        platform_ = lab::makeLabPlatform(lab_);
    }
    // By default each file is marked read-only, hidden and system, so a save has to get past those
    // bits to write.
    void put(const char* computer, const char* path, const std::string& data,
             std::uint32_t attributes = fa::ReadOnly | fa::Hidden | fa::System | fa::Archive) {
        std::string error;
        ASSERT_TRUE(lab_->putFile(computer, path, data, attributes, &error)) << error;
    }
    std::string get(const char* computer, const char* path) {
        std::string data, error;
        // A missing file comes back as a marked text holding the lab's error, so a failed
        // assertion shows why instead of comparing with an empty string.
        return lab_->getFile(computer, path, &data, &error) ? data : "<none: " + error + ">";
    }
    std::uint32_t attributes(const std::string& path) {
        std::uint32_t a = 0;
        // fa::Invalid stands for a failed lookup, so it can't be taken for a real set of
        // attributes.
        return files().getAttributes(path, &a) == 0 ? a : fa::Invalid;
    }
    Files& files() { return platform_->files(); }

    TempDir dir_;
    std::shared_ptr<lab::Lab> lab_;
    std::unique_ptr<Platform> platform_;
};

// E is written before D to show that the drive search order decides, not the order of creation.
// Once C has a file it wins. The found path is in share form even though put takes a drive path.
TEST_F(BootFileOnLab, FoundOnTheFirstDriveThatHasIt) {
    put("PC1", "E:\\BOOT.INI", "on E");
    put("PC1", "D:\\BOOT.INI", "on D");
    BootFileFound found = findBootFile(files(), "PC1", "LOCALPC");
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.path, "\\\\PC1\\D$\\BOOT.INI");
    EXPECT_EQ(found.data, "on D");

    put("PC1", "C:\\BOOT.INI", kClassic);
    found = findBootFile(files(), "PC1", "LOCALPC");
    EXPECT_EQ(found.path, "\\\\PC1\\C$\\BOOT.INI");
    EXPECT_EQ(found.data, kClassic);

    // The local computer's own drives.
    put("LOCALPC", "C:\\BOOT.INI", "local");
    // For the local computer the plain drive path is returned.
    found = findBootFile(files(), "LOCALPC", "LOCALPC");
    EXPECT_EQ(found.path, "C:\\BOOT.INI");
    EXPECT_EQ(found.data, "local");

    // LOCALPC has a file at this point, so the empty name failing shows it is not taken as the
    // local computer. DC1 has no file at all.
    for (const char* computer : {"DC1", "OFFPC", "NOSUCHPC", ""}) {
        SCOPED_TRACE(computer);
        EXPECT_FALSE(findBootFile(files(), computer, "LOCALPC").found);
    }
}

TEST_F(BootFileOnLab, SavedWithItsBackupAndReadOnlyAgain) {
    put("PC1", "C:\\BOOT.INI", kClassic);
    const std::string path = "\\\\PC1\\C$\\BOOT.INI";
    const std::string text = "[boot loader]\r\ntimeout=5\r\n";
    // Zero means success: the current file is copied to the backup, the new text is written and
    // the file gets its attributes back.
    ASSERT_EQ(saveBootFile(files(), path, backupPathOf(path), text), 0);
    EXPECT_EQ(get("PC1", "C:\\BOOT.INI"), text);
    EXPECT_EQ(get("PC1", "C:\\BOOT..OLD"), kClassic);
    EXPECT_EQ(attributes(path), fa::ReadOnly | fa::Hidden | fa::System | fa::Archive);
    // The backup is left writable so the next save can overwrite it.
    EXPECT_EQ(attributes(backupPathOf(path)) & fa::ReadOnly, 0u) << "the next save replaces the backup";

    // Saving again replaces the backup with the file before.
    ASSERT_EQ(saveBootFile(files(), path, backupPathOf(path), "second\r\n"), 0);
    EXPECT_EQ(get("PC1", "C:\\BOOT..OLD"), text);
}

// A read-only backup blocks the copy, and the save stops with AccessDenied before writing. The
// file, its read-only bit and the old backup are left as they were.
TEST_F(BootFileOnLab, NoBackupNoChange) {
    put("PC1", "C:\\BOOT.INI", kClassic);
    put("PC1", "C:\\BOOT..OLD", "an old backup kept read-only");
    const std::string path = "\\\\PC1\\C$\\BOOT.INI";
    EXPECT_EQ(saveBootFile(files(), path, backupPathOf(path), "new"), err::AccessDenied);
    EXPECT_EQ(get("PC1", "C:\\BOOT.INI"), kClassic) << "the file is left as it was";
    EXPECT_EQ(attributes(path) & fa::ReadOnly, fa::ReadOnly);
    EXPECT_EQ(get("PC1", "C:\\BOOT..OLD"), "an old backup kept read-only");

    // A backup on a share that does not exist fails the same way.
    EXPECT_NE(saveBootFile(files(), path, "\\\\PC1\\Z$\\BOOT..OLD", "new"), 0);
    EXPECT_EQ(get("PC1", "C:\\BOOT.INI"), kClassic);

    // A computer that went off between reading and saving.
    std::string error;
    // Clearing reachable makes the lab answer BadNetPath. It is set back before get, so the last
    // check reads the file itself.
    ASSERT_TRUE(lab_->setComputerField("PC1", "reachable", "0", &error)) << error;
    EXPECT_EQ(saveBootFile(files(), path, backupPathOf(path), "new"), err::BadNetPath);
    ASSERT_TRUE(lab_->setComputerField("PC1", "reachable", "1", &error)) << error;
    EXPECT_EQ(get("PC1", "C:\\BOOT.INI"), kClassic);
}

}  // namespace
}  // namespace calimor
