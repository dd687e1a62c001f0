// The update job's work against a real FTP server: which server files count, what is
// downloaded, what is refused, and what the dialog is told.

#include <cstdlib>
#include <functional>

#include "platform/curl/curl_ftp.h"
#include "resources/main_strings.h"
#include "update_ftp_test.h"

namespace calimor::test {
namespace {

// Reporter that stores each callback in order for the checks afterwards; onBefore and onAfter let
// a test look at the files at the moment the catalog would be unloaded and reloaded.
// afterCatalogReplaced always returns true.
class Recorder : public UpdateReporter {
public:
    void status(const std::string& text) override { statuses.push_back(text); }
    void progress(int value) override { progressValues.push_back(value); }
    void error(const std::string& text) override { errors.push_back(text); }
    void beforeCatalogReplaced() override {
        calls.push_back("before");
        if (onBefore) onBefore();
    }
    bool afterCatalogReplaced() override {
        calls.push_back("after");
        if (onAfter) onAfter();
        return true;
    }

    std::vector<std::string> statuses;
    std::vector<int> progressValues;
    std::vector<std::string> errors;
    std::vector<std::string> calls;
    std::function<void()> onBefore;
    std::function<void()> onAfter;

    // True if text was shown at any point, not only as the last status.
    bool saw(const std::string& text) const {
        return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
    }
};

std::string text(int number) { return mainString(number); }
// Fills in only the first "%s"; a message without one comes back unchanged.
std::string with(int number, const std::string& value) {
    std::string t = mainString(number);
    const auto at = t.find("%s");
    if (at != std::string::npos) t.replace(at, 2, value);
    return t;
}

// The name of the catalog file in the local folder, which a download is stored under whatever case
// the server uses.
const std::string kLocal = "Tomeq_EN.so";
const std::string kVersion = "Calimor 2008 1.6.0";

// check and config use the fixture's own FTP client, folder and recorder; tests with several cases
// build these per case instead, so that the cases do not share state.
class UpdateCheckTest : public ::testing::Test {
protected:
    UpdateOutcome check(const VsftpdServer& server, int mode = kUpdateAtStartup) {
        return runUpdateCheck(ftp_, config(server), mode, recorder_);
    }
    UpdateCheckConfig config(const VsftpdServer& server) {
        UpdateCheckConfig c = checkConfig(server, folder_.path());
        // adjust_ runs after checkConfig, so a test's change overrides the shared defaults.
        if (adjust_) adjust_(c);
        return c;
    }
    void serve(const VsftpdServer& server, const std::string& name, const std::string& data) {
        server.put(name, data);
        // Every served catalog gets a .sig file next to it, made by signatureOf with its default
        // keys.
        server.put(name + ".sig", signatureOf(data));
    }

    platform::CurlFtp ftp_;
    TempFolder folder_;
    Recorder recorder_;
    std::function<void(UpdateCheckConfig&)> adjust_;
};

// Whether the server's catalog is taken, by the local file and the server's name for it.
TEST_F(UpdateCheckTest, CatalogIsDownloadedOnlyWhenTheSizesDiffer) {
    CALIMOR_NEED_FTP(server);
    struct Case {
        const char* what;
        const char* serverName;
        int localSize;  // -1: no local file
        bool downloaded;
    } cases[] = {
        {"equal size, other bytes", "Tomeq_EN.so", 4000, false},
        {"missing local file", "Tomeq_EN.so", -1, true},
        {"other size", "Tomeq_EN.so", 3999, true},
        {"other letter case on the server", "TOMEQ_en.SO", 100, true},
        {"a .txt name is no catalog", "Tomeq_EN.so.txt", 100, false},
        {"another library", "Tomeq_FR.so", 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the files of the previous case so they do not count here.
        server->clear();
        TempFolder folder;
        const std::string serverBytes = catalogBytes(4000, 'S');
        serve(*server, c.serverName, serverBytes);
        const std::string localBytes = c.localSize < 0 ? "" : catalogBytes(std::size_t(c.localSize), 'L');
        // With localSize -1 no local file is written, and localBytes stays empty.
        if (c.localSize >= 0) writeBytes(folder.file(kLocal), localBytes);

        Recorder recorder;
        const UpdateOutcome outcome =
            runUpdateCheck(ftp_, checkConfig(*server, folder.path()), kUpdateAtStartup, recorder);
        EXPECT_TRUE(outcome.reachedServer);
        EXPECT_TRUE(recorder.errors.empty());
        EXPECT_EQ(outcome.updatedFiles, c.downloaded ? 1 : 0);
        // The program's own name, whatever the server's case; nothing else left behind.
        EXPECT_EQ(folderNames(folder.path()),
                  (c.localSize < 0 && !c.downloaded) ? std::vector<std::string>{}
                                                     : std::vector<std::string>{kLocal});
        EXPECT_EQ(readBytes(folder.file(kLocal)), c.downloaded ? serverBytes : localBytes);
        // The strings 342 and 343, filled with the server's file name, appear only when the file
        // was downloaded.
        EXPECT_EQ(recorder.saw(with(342, c.serverName)), c.downloaded);
        EXPECT_EQ(recorder.saw(with(343, c.serverName)), c.downloaded);
        // The final status is 258 when a file was updated and 259 otherwise, both filled with the
        // running version.
        EXPECT_EQ(recorder.statuses.back(), with(c.downloaded ? 258 : 259, kVersion));
        EXPECT_EQ(outcome.finalStatus, recorder.statuses.back());
    }
}

TEST_F(UpdateCheckTest, StatusesAndProgressFollowTheCheck) {
    CALIMOR_NEED_FTP(server);
    server->clear();
    serve(*server, kLocal, catalogBytes(3000, 'A'));  // the catalog and its .sig: two entries
    // A third entry on the server, so the count reported first is 3, and the two 1000 steps are
    // for the second and third entries.
    server->put("readme.html", "x");
    check(*server);
    const std::vector<std::string> expected = {text(255), text(256), text(257), with(342, kLocal),
                                               with(343, kLocal), with(258, kVersion)};
    EXPECT_EQ(recorder_.statuses, expected);
    // The count, a step for every entry after the first, then the bar goes.
    EXPECT_EQ(recorder_.progressValues, (std::vector<int>{3, 1000, 1000, 0}));
    // calls records unload and reload, which a start-up check never asks for.
    EXPECT_TRUE(recorder_.calls.empty()) << "at start-up the catalog is not loaded yet";
}

// A notice is an entry whose name, cut at its first ".txt", differs from the running version and
// does not begin with it; only that name is offered.
TEST_F(UpdateCheckTest, VersionNoticesOfferOnlyNewerVersions) {
    CALIMOR_NEED_FTP(server);
    struct Case {
        std::vector<std::string> files;
        std::string offered;
    } cases[] = {
        {{"Calimor 2008 1.7.0.txt"}, "Calimor 2008 1.7.0"},
        {{"Calimor 2008 1.6.0.txt"}, ""},
        {{"Calimor 2008 1.6.0 patch.txt"}, ""},  // begins with the running version
        {{"notes"}, ""},
        {{"Calimor 2008 1.7.0.txt.old"}, "Calimor 2008 1.7.0"},  // up to the first ".txt"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.front());
        server->clear();
        for (const auto& f : c.files) server->put(f, "notice");
        Recorder recorder;
        const UpdateOutcome outcome =
            runUpdateCheck(ftp_, checkConfig(*server, folder_.path()), kUpdateAtStartup, recorder);
        EXPECT_EQ(outcome.newVersion, c.offered);
        // A notice is not an update: each case still ends with the status 259.
        EXPECT_EQ(outcome.finalStatus, with(259, kVersion));
    }
}

// A catalog that does not pass every check is discarded: the old file stays as it was, no
// temporary file is left, the library is never unloaded, and the status says why.
TEST_F(UpdateCheckTest, RefusedCatalogsLeaveTheOldOneInPlace) {
    CALIMOR_NEED_FTP(server);
    const std::string good = catalogBytes(5000, 'N');
    struct Case {
        const char* what;
        std::function<void(const VsftpdServer&)> serverFiles;
        std::string publicKey;
        std::string status;
    } cases[] = {
        {"signed by another key",
         [&](const VsftpdServer& s) {
             s.put(kLocal, good);
             s.put(kLocal + ".sig", signatureOf(good, otherKeys()));
         },
         testKeys().publicKey, with(9700, kLocal)},
        {"cut short on the server after signing",
         [&](const VsftpdServer& s) {
             // The signature covers the full 5000 bytes, but the server holds only the first 4096.
             s.put(kLocal, good.substr(0, 4096));
             s.put(kLocal + ".sig", signatureOf(good));
         },
         testKeys().publicKey, with(9700, kLocal)},
        {"one byte changed",
         [&](const VsftpdServer& s) {
             std::string bad = good;
             // Flips one bit at byte 2500, so the size stays 5000 while the signature no longer
             // matches.
             bad[2500] ^= 0x20;
             s.put(kLocal, bad);
             s.put(kLocal + ".sig", signatureOf(good));
         },
         testKeys().publicKey, with(9700, kLocal)},
        {"no signature on the server", [&](const VsftpdServer& s) { s.put(kLocal, good); },
         testKeys().publicKey, ""},
        {"no public key set",
         [&](const VsftpdServer& s) {
             s.put(kLocal, good);
             s.put(kLocal + ".sig", signatureOf(good));
         },
         "", with(9701, kLocal)},
        {"a public key that is no key",
         [&](const VsftpdServer& s) {
             s.put(kLocal, good);
             s.put(kLocal + ".sig", signatureOf(good));
         },
         "bm90IGEga2V5", with(9701, kLocal)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server->clear();
        c.serverFiles(*server);
        TempFolder folder;
        const std::string old = catalogBytes(100, 'O');
        writeBytes(folder.file(kLocal), old);
        UpdateCheckConfig config = checkConfig(*server, folder.path());
        config.server.publicKey = c.publicKey;
        Recorder recorder;
        // Run on demand, so a replacement would call beforeCatalogReplaced; calls staying empty
        // shows the library was never unloaded.
        const UpdateOutcome outcome = runUpdateCheck(ftp_, config, kUpdateOnDemand, recorder);
        EXPECT_EQ(outcome.updatedFiles, 0);
        EXPECT_EQ(readBytes(folder.file(kLocal)), old);
        EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{kLocal});
        EXPECT_TRUE(recorder.calls.empty());
        if (!c.status.empty()) {
            EXPECT_EQ(outcome.finalStatus, c.status);
        } else {
            // rfind at position 0 is a starts-with test, comparing only the first 30 characters of
            // message 9712.
            EXPECT_EQ(outcome.finalStatus.rfind(with(9712, kLocal).substr(0, 30), 0), 0u) << outcome.finalStatus;
        }
        EXPECT_NE(outcome.finalStatus, with(259, kVersion));
    }
}

// On demand the library goes before the file is replaced and comes back after it.
TEST_F(UpdateCheckTest, OnDemandTheCatalogIsReplacedBetweenUnloadAndReload) {
    CALIMOR_NEED_FTP(server);
    server->clear();
    const std::string fresh = catalogBytes(6000, 'F');
    serve(*server, kLocal, fresh);
    const std::string old = catalogBytes(10, 'O');
    writeBytes(folder_.file(kLocal), old);
    std::string seenBefore, seenAfter;
    // The callbacks read the file at the moment of unload and reload, so the old bytes must still
    // be there before and the new ones after.
    recorder_.onBefore = [&] { seenBefore = readBytes(folder_.file(kLocal)); };
    recorder_.onAfter = [&] { seenAfter = readBytes(folder_.file(kLocal)); };
    const UpdateOutcome outcome = check(*server, kUpdateOnDemand);
    EXPECT_EQ(outcome.updatedFiles, 1);
    EXPECT_EQ(recorder_.calls, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(seenBefore, old);
    EXPECT_EQ(seenAfter, fresh);
    EXPECT_TRUE(recorder_.saw(text(344)));
}

// The maker's way: a key pair and a signature made with the signing tool, the public key line
// it prints put in the settings as it stands.
TEST_F(UpdateCheckTest, CatalogSignedWithTheToolIsInstalled) {
    CALIMOR_NEED_FTP(server);
    TempFolder keys;
    const std::string secret = keys.file("update.key");
    const std::string printed = keys.file("public.txt");
    // keygen writes the secret key to its file and prints the public key line, which is saved to
    // public.txt.
    ASSERT_EQ(std::system((std::string(CALIMOR_SIGN) + " keygen " + secret + " > " + printed).c_str()), 0);
    // Its output is discarded; only the non-zero exit code matters, since the secret key file
    // already exists.
    EXPECT_NE(std::system((std::string(CALIMOR_SIGN) + " keygen " + secret + " 2>/dev/null >/dev/null").c_str()), 0)
        << "an existing secret key is never overwritten";
    const std::string catalog = keys.file("Tomeq_EN.so");
    writeBytes(catalog, catalogBytes(7000, 'T'));
    // sign writes the signature beside the catalog, as catalog + ".sig", which is served next.
    ASSERT_EQ(std::system((std::string(CALIMOR_SIGN) + " sign " + secret + " " + catalog).c_str()), 0);

    server->clear();
    server->put(kLocal, readBytes(catalog));
    server->put(kLocal + ".sig", readBytes(catalog + ".sig"));
    writeBytes(folder_.file("update.ini"), readBytes(printed));
    // The printed line is used unchanged as update.ini, and the key reaches the check only through
    // readUpdateSettings.
    adjust_ = [&](UpdateCheckConfig& c) { c.server.publicKey = readUpdateSettings(folder_.file("update.ini")).publicKey; };
    const UpdateOutcome outcome = check(*server);
    EXPECT_EQ(outcome.updatedFiles, 1) << outcome.finalStatus;
    // Compared with == inside EXPECT_TRUE, so a failure does not print the 7000-byte contents.
    EXPECT_TRUE(readBytes(folder_.file(kLocal)) == readBytes(catalog));
}

TEST_F(UpdateCheckTest, NoServerIsAnErrorBoxAndNoEnd) {
    // Nobody on the port, and a server setting that tries to smuggle more into the address.
    for (const char* server : {"127.0.0.1", "127.0.0.1/pub@127.0.0.2"}) {
        SCOPED_TRACE(server);
        UpdateCheckConfig config;
        config.server.server = server;
        // A loopback port with nothing listening; the configuration is filled by hand because
        // there is no server to take it from.
        config.server.port = freeLoopbackPort();
        config.server.connectTimeout = 5;
        config.catalogFileName = kLocal;
        config.configFolder = folder_.path();
        // No pause and a five-second connect limit keep each case short.
        config.pauseMs = 0;
        Recorder recorder;
        const UpdateOutcome outcome = runUpdateCheck(ftp_, config, kUpdateAtStartup, recorder);
        EXPECT_FALSE(outcome.reachedServer);
        EXPECT_EQ(recorder.errors, std::vector<std::string>{text(253)});
        EXPECT_EQ(recorder.statuses.back(), text(256)) << "the status stays at its last text";
        // An empty final status means the check never reached its normal end message.
        EXPECT_TRUE(outcome.finalStatus.empty());
    }
}

TEST_F(UpdateCheckTest, EmptyFolderIsAFailureThenTheNormalEnd) {
    CALIMOR_NEED_FTP(server);
    server->clear();
    const UpdateOutcome outcome = check(*server);
    EXPECT_EQ(recorder_.errors, std::vector<std::string>{text(254)});
    EXPECT_EQ(outcome.finalStatus, with(259, kVersion));
    // An empty listing gives no entry count, only the 0 that hides the progress bar.
    EXPECT_EQ(recorder_.progressValues, std::vector<int>{0});
}

// A server that goes silent in the middle of the catalog: the transfer ends at the stall
// time-out and the partial file is thrown away.
TEST_F(UpdateCheckTest, StalledTransferEndsAtTheTimeOut) {
    // Needs the slow server, which stops sending partway through a transfer.
    CALIMOR_NEED_SLOW_FTP(server);
    server->clear();
    // 400000 bytes, so the transfer is still running when the server goes silent.
    const std::string big = catalogBytes(400000, 'B');
    serve(*server, kLocal, big);
    const std::string old = catalogBytes(10, 'O');
    writeBytes(folder_.file(kLocal), old);
    // The stall limit is 2 seconds, so the test ends quickly once the data stops.
    adjust_ = [](UpdateCheckConfig& c) { c.server.stallTimeout = 2; };
    const UpdateOutcome outcome = runUpdateCheck(ftp_, config(*server), kUpdateOnDemand, recorder_);
    EXPECT_EQ(outcome.updatedFiles, 0);
    // Message 9703 up to its "%s", followed by libcurl's text for an operation that timed out.
    EXPECT_EQ(outcome.finalStatus, with(9703, kLocal).substr(0, with(9703, kLocal).find("%s")) +
                                       "The operation timed out");
    EXPECT_EQ(readBytes(folder_.file(kLocal)), old);
    // The partial download is removed, so only the old catalog remains.
    EXPECT_EQ(folderNames(folder_.path()), std::vector<std::string>{kLocal});
    EXPECT_TRUE(recorder_.calls.empty());
}

}  // namespace
}  // namespace calimor::test
