// The files seam on files of this machine (paths that are not \\computer\share paths), and
// the checks made before any network use.

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/smb/smb_files.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {
namespace {

class LocalFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/calimor-smbfiles-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        dir_ = pattern;
        SmbSettings settings;
        settings.port = 1;  // nothing of this test reaches a server
        pool_ = std::make_shared<SessionPool>(
            settings, std::make_shared<CredentialStore>(nullptr, [](std::string*) { return false; }));
        files_ = std::make_unique<SmbFiles>(pool_);
    }
    void TearDown() override {
        // SmbFiles is released before its directory is deleted.
        files_.reset();
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    static std::string contents(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    void put(const std::string& name, const std::string& data) {
        std::ofstream(path(name), std::ios::binary) << data;
    }
    // Counts entries other than . and .., to show that no temporary files are left behind.
    int entries() const {
        int n = 0;
        DIR* d = ::opendir(dir_.c_str());
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
        ::closedir(d);
        return n;
    }
    // Creates, writes and closes the file, and returns the first nonzero code.
    int writeAll(const std::string& p, const std::string& data, std::uint32_t attributes = 0) {
        FileHandle h = InvalidFileHandle;
        if (int rc = files_->create(p, attributes, &h); rc != 0) return rc;
        std::uint32_t written = 0;
        if (int rc = files_->write(h, data.data(), std::uint32_t(data.size()), &written); rc != 0) return rc;
        EXPECT_EQ(written, data.size());
        return files_->close(h);
    }
    std::string readAll(const std::string& p, int* rc) {
        FileHandle h = InvalidFileHandle;
        if ((*rc = files_->openForReading(p, &h)) != 0) return {};
        std::string out;
        // A 7-byte buffer forces several reads and a short last read.
        char buffer[7];
        std::uint32_t got = 0;
        while ((*rc = files_->read(h, buffer, sizeof buffer, &got)) == 0 && got > 0) out.append(buffer, got);
        const int closed = files_->close(h);
        // A read error is kept in preference to the close result.
        if (*rc == 0) *rc = closed;
        return out;
    }

    std::string dir_;
    std::shared_ptr<SessionPool> pool_;
    std::unique_ptr<SmbFiles> files_;
};

TEST_F(LocalFiles, CreatedFileReplacesTheOldOneWhenClosed) {
    put("a.txt", "old");
    FileHandle h = InvalidFileHandle;
    ASSERT_EQ(files_->create(path("a.txt"), 0, &h), 0);
    std::uint32_t written = 0;
    ASSERT_EQ(files_->write(h, "new data", 8, &written), 0);
    EXPECT_EQ(contents(path("a.txt")), "old");  // untouched until the handle closes
    std::uint32_t got = 0;
    char b[4];
    // A handle from create is write-only.
    EXPECT_EQ(files_->read(h, b, sizeof b, &got), err::AccessDenied);
    ASSERT_EQ(files_->close(h), 0);
    EXPECT_EQ(contents(path("a.txt")), "new data");
    EXPECT_EQ(entries(), 1);  // no temporary file left
    // The handle was freed by the first close.
    EXPECT_EQ(files_->close(h), err::InvalidHandle);
    int rc = -1;
    EXPECT_EQ(readAll(path("a.txt"), &rc), "new data");
    EXPECT_EQ(rc, 0);
}

TEST_F(LocalFiles, ErrorCodes) {
    put("ro.txt", "x");
    ASSERT_EQ(::chmod(path("ro.txt").c_str(), 0444), 0);
    ::mkdir(path("sub").c_str(), 0755);
    FileHandle h = InvalidFileHandle;
    std::uint32_t a = 0;
    EXPECT_EQ(files_->openForReading(path("none.txt"), &h), err::FileNotFound);
    // A missing parent folder gives FileNotFound, while a file used as a folder gives
    // PathNotFound.
    EXPECT_EQ(files_->openForReading(path("none/x.txt"), &h), err::FileNotFound);
    EXPECT_EQ(files_->openForReading(path("ro.txt/x"), &h), err::PathNotFound);
    // Opening a folder as a file is refused with AccessDenied.
    EXPECT_EQ(files_->openForReading(path("sub"), &h), err::AccessDenied);
    EXPECT_EQ(files_->create(path("ro.txt"), 0, &h), err::AccessDenied);
    EXPECT_EQ(files_->create(path("sub"), 0, &h), err::AccessDenied);
    EXPECT_EQ(files_->remove(path("ro.txt")), err::AccessDenied);
    EXPECT_EQ(files_->remove(path("none.txt")), err::FileNotFound);
    EXPECT_EQ(files_->copy(path("none.txt"), path("b.txt"), false), err::FileNotFound);
    EXPECT_EQ(files_->copy(path("sub"), path("b.txt"), false), err::AccessDenied);
    // A drive-letter path is not a local path here. It fails, and the attributes are set to
    // fa::Invalid.
    EXPECT_EQ(files_->getAttributes("C:\\BOOT.INI", &a), err::PathNotFound);
    EXPECT_EQ(a, fa::Invalid);
    EXPECT_EQ(files_->read(12345, nullptr, 0, &a), err::InvalidHandle);
    // Only ro.txt and sub exist, so none of the failed creates or copies left a file behind.
    EXPECT_EQ(entries(), 2);
}

TEST_F(LocalFiles, NetworkPathsAreCheckedBeforeAnyConnection) {
    FileHandle h = InvalidFileHandle;
    const struct {
        const char* path;
        int rc;
    } cases[] = {
        {R"(\\PC1)", err::BadNetPath},
        {R"(\\PC1\C$)", err::PathNotFound},
        {R"(\\PC1\C$\..\..\etc\passwd)", err::InvalidName},
        {R"(\\PC1\C$\dir\..\x)", err::InvalidName},
        {R"(\\bad name\C$\x)", err::InvalidName},
    };
    // Each path is checked by three different operations.
    for (const auto& c : cases) {
        EXPECT_EQ(files_->openForReading(c.path, &h), c.rc) << c.path;
        EXPECT_EQ(files_->create(c.path, 0, &h), c.rc) << c.path;
        EXPECT_EQ(files_->remove(c.path), c.rc) << c.path;
    }
    // An empty pool shows that no session was opened for any of them.
    EXPECT_EQ(pool_->size(), 0u);
}

TEST_F(LocalFiles, CopyHonoursFailIfExistsAndReadOnlyTargets) {
    put("src.txt", std::string(200000, 'q'));
    put("dst.txt", "old");
    // With failIfExists set, the existing target is left untouched.
    EXPECT_EQ(files_->copy(path("src.txt"), path("dst.txt"), true), err::FileExists);
    EXPECT_EQ(contents(path("dst.txt")), "old");
    EXPECT_EQ(files_->copy(path("src.txt"), path("dst.txt"), false), 0);
    EXPECT_EQ(contents(path("dst.txt")), std::string(200000, 'q'));
    ASSERT_EQ(files_->setAttributes(path("dst.txt"), fa::ReadOnly), 0);
    // A read-only target refuses to be overwritten.
    EXPECT_EQ(files_->copy(path("src.txt"), path("dst.txt"), false), err::AccessDenied);
    EXPECT_EQ(files_->copy(path("src.txt"), path("new.txt"), false), 0);
    // src.txt, dst.txt and new.txt.
    EXPECT_EQ(entries(), 3);
}

TEST_F(LocalFiles, Attributes) {
    put("f.txt", "x");
    std::uint32_t a = 0;
    ASSERT_EQ(files_->getAttributes(path("f.txt"), &a), 0);
    // A plain file reads as Archive alone.
    EXPECT_EQ(a, fa::Archive);
    ASSERT_EQ(files_->setAttributes(path("f.txt"), fa::ReadOnly | fa::Archive), 0);
    ASSERT_EQ(files_->getAttributes(path("f.txt"), &a), 0);
    EXPECT_EQ(a, fa::ReadOnly | fa::Archive);
    // ReadOnly blocks removal until it is cleared.
    EXPECT_EQ(files_->remove(path("f.txt")), err::AccessDenied);
    ASSERT_EQ(files_->setAttributes(path("f.txt"), fa::Archive), 0);
    EXPECT_EQ(files_->remove(path("f.txt")), 0);
    EXPECT_EQ(files_->getAttributes(path("f.txt"), &a), err::FileNotFound);
    // Attributes given to create are applied to the new file.
    ASSERT_EQ(writeAll(path("g.txt"), "y", fa::ReadOnly), 0);
    ASSERT_EQ(files_->getAttributes(path("g.txt"), &a), 0);
    EXPECT_TRUE(a & fa::ReadOnly);
    ASSERT_EQ(files_->getAttributes(dir_, &a), 0);
    // A folder reads as Directory alone.
    EXPECT_EQ(a, fa::Directory);
}

}  // namespace
}  // namespace calimor::platform::smb
