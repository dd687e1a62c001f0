// UNC paths, computer names and URL text.

#include <gtest/gtest.h>

#include "platform/smb/session_pool.h"
#include "platform/smb/smb_files.h"
#include "platform/smb/smb_session.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {
namespace {

// Each row pairs a UNC text with the code parseUncPath must return; only rows with 0 check
// computer, share and encoded path, so failing rows leave those empty.
TEST(SmbPaths, UncPathsTakenApart) {
    const struct {
        const char* text;
        // Failures are ranked by where the text goes wrong: BadNetPath for the computer,
        // BadNetName for the share, PathNotFound for a missing file name, InvalidName for bad
        // components.
        int rc;
        const char* computer;
        const char* share;
        // Share and path are joined with forward slashes and bytes are percent-encoded in
        // upper-case hex, so "a b%c#d.txt" becomes "a%20b%25c%23d.txt" and the UTF-8 é becomes
        // "%C3%A9".
        const char* encoded;
    } cases[] = {
        {R"(\\PC1\C$\BOOT.INI)", 0, "PC1", "C$", "C$/BOOT.INI"},
        {R"(\\pc1\c$\Windows\System32\x.dll)", 0, "pc1", "c$", "c$/Windows/System32/x.dll"},
        {R"(\\PC1\C$/dir/file.txt)", 0, "PC1", "C$", "C$/dir/file.txt"},
        {R"(\\10.0.0.1\D$\a b%c#d.txt)", 0, "10.0.0.1", "D$", "D$/a%20b%25c%23d.txt"},
        {R"(\\PC1\C$\caf)" "\xC3\xA9", 0, "PC1", "C$", "C$/caf%C3%A9"},
        // Computer and share missing.
        {R"(\\)", err::BadNetPath, "", "", ""},
        {R"(\\PC1)", err::BadNetPath, "", "", ""},
        {R"(\\\C$\x)", err::BadNetPath, "", "", ""},
        {R"(\\PC1\)", err::BadNetName, "", "", ""},
        {R"(\\PC1\..\x)", err::BadNetName, "", "", ""},
        {R"(\\PC1\C:\x)", err::BadNetName, "", "", ""},
        // No file name.
        {R"(\\PC1\C$)", err::PathNotFound, "", "", ""},
        {R"(\\PC1\C$\)", err::PathNotFound, "", "", ""},
        // Components that climb, stand still or are empty.
        {R"(\\PC1\C$\..\x)", err::InvalidName, "", "", ""},
        {R"(\\PC1\C$\dir\..\..\x)", err::InvalidName, "", "", ""},
        {R"(\\PC1\C$\.\x)", err::InvalidName, "", "", ""},
        {R"(\\PC1\C$\dir\\x)", err::InvalidName, "", "", ""},
        {R"(\\PC1\C$\dir\)", err::InvalidName, "", "", ""},
        {R"(\\PC1\C$\x/..)", err::InvalidName, "", "", ""},
        {R"(\\PC1\C$\a*b)", err::InvalidName, "", "", ""},
        {"\\\\PC1\\C$\\a\nb", err::InvalidName, "", "", ""},
        {"/home/x", err::BadNetPath, "", "", ""},
    };
    for (const auto& c : cases) {
        UncPath p;
        EXPECT_EQ(parseUncPath(c.text, &p), c.rc) << c.text;
        if (c.rc != 0) continue;
        EXPECT_EQ(p.computer, c.computer) << c.text;
        EXPECT_EQ(p.share, c.share) << c.text;
        EXPECT_EQ(p.encodedPath(), c.encoded) << c.text;
    }
}

// encodedParent drops the last component: "C$/a/b/c.txt" gives "C$/a/b", while a file lying
// directly in the share gives the share itself.
TEST(SmbPaths, ParentOfAFile) {
    UncPath p;
    ASSERT_EQ(parseUncPath(R"(\\PC\C$\a\b\c.txt)", &p), 0);
    EXPECT_EQ(p.encodedParent(), "C$/a/b");
    EXPECT_EQ(p.encodedShare(), "C$");
    // The second parse reuses p, so its fields must be replaced, not appended to.
    ASSERT_EQ(parseUncPath(R"(\\PC\C$\c.txt)", &p), 0);
    EXPECT_EQ(p.encodedParent(), "C$");
}

// host keeps the spelling given, minus a leading double backslash; key is upper-cased so that
// "pc1" and "PC1" name one computer.
TEST(SmbPaths, ComputerNamesWithOrWithoutBackslashes) {
    const struct {
        const char* text;
        int rc;
        const char* host;
        const char* key;
    } cases[] = {
        {R"(\\pc1)", 0, "pc1", "PC1"},
        {"PC1", 0, "PC1", "PC1"},
        {"Pc1.example.test", 0, "Pc1.example.test", "PC1.EXAMPLE.TEST"},
        {"127.0.0.2", 0, "127.0.0.2", "127.0.0.2"},
        {"", err::InvalidName, "", ""},
        {R"(\\)", err::InvalidName, "", ""},
        {"PC1\\C$", err::InvalidName, "", ""},
        {"PC 1", err::InvalidName, "", ""},
        {"user@PC1", err::InvalidName, "", ""},
        {"PC1/x", err::InvalidName, "", ""},
        {"PC1:445", err::InvalidName, "", ""},
        {"WS01,DC01", err::InvalidName, "", ""},  // would be two computers in a list
        {"..", err::InvalidName, "", ""},
    };
    for (const auto& c : cases) {
        std::string host, key;
        EXPECT_EQ(computerHost(c.text, &host, &key), c.rc) << c.text;
        if (c.rc != 0) continue;
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(key, c.key) << c.text;
    }
}

TEST(SmbPaths, UrlEncoding) {
    EXPECT_EQ(urlEncode("winreg"), "winreg");
    EXPECT_EQ(urlEncode("C$"), "C$");
    EXPECT_EQ(urlEncode("a b/c?d#e%f"), "a%20b%2Fc%3Fd%23e%25f");
    // The string is built with an explicit length so the NUL byte is kept; "$" stays as it is
    // while "/" and "%" are encoded.
    EXPECT_EQ(urlEncode(std::string("\x00\xff", 2)), "%00%FF");
}

}  // namespace
}  // namespace calimor::platform::smb
