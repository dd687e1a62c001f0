// The system information report over the SMB backend against a Samba peer: what Samba's own
// registry holds (its version keys), and keys of every topic written on the peer for the test,
// read back through winreg with the report's buffers. Checked against Samba's own tool.
#include <gtest/gtest.h>

#include <algorithm>

#include "network/system_info.h"
#include "peer_tools.h"
#include "peers_suite.h"
#include "platform/registry.h"
#include "smb_engine/engine_peers.h"

namespace calimor::peers {
namespace {

using namespace platform;

std::vector<std::string> texts(const InfoItems& items) {
    std::vector<std::string> out;
    for (const InfoItem& item : items) out.push_back(item.text);
    return out;
}

std::string dword(std::uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[std::size_t(i)] = char(v >> (8 * i));
    return out;
}

class SystemInfoPeers : public PeersSuite {
protected:
    void SetUp() override {
        platform_ = makePeersPlatform(*env_);
        ASSERT_EQ(registry().connectRegistry("\\\\" + peer().address, HKeyLocalMachine, &machine_), 0);
    }
    void TearDown() override {
        // Deepest keys first: Samba deletes only keys without sub-keys.
        std::sort(created_.begin(), created_.end(), [](const std::string& a, const std::string& b) {
            return std::count(a.begin(), a.end(), '\\') > std::count(b.begin(), b.end(), '\\');
        });
        for (const std::string& key : created_) registry().deleteKey(machine_, key);
        registry().closeKey(machine_);
    }
    const Peer& peer() const { return env_->peers.front(); }
    Registry& registry() { return platform_->registry(); }

    // Writes a value, creating its key (and noting every key made, to remove it afterwards).
    void set(const std::string& key, const char* name, std::uint32_t type, const std::string& data) {
        std::string path;
        for (std::size_t start = 0;;) {
            const auto slash = key.find('\\', start);
            path = key.substr(0, slash);
            HKey probe = HKeyNone;
            if (registry().openKey(machine_, path, reg::KeyRead, &probe) == 0) {
                registry().closeKey(probe);
            } else {
                created_.push_back(path);
            }
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        HKey k = HKeyNone;
        ASSERT_EQ(registry().createKey(machine_, key, "", reg::OptionNonVolatile, reg::KeyAllAccess, &k, nullptr), 0)
            << key;
        EXPECT_EQ(registry().setValue(k, name, type, reinterpret_cast<const std::uint8_t*>(data.data()),
                                      std::uint32_t(data.size())),
                  0)
            << key << " " << name;
        registry().closeKey(k);
    }

    std::unique_ptr<Platform> platform_;
    HKey machine_ = HKeyNone;
    std::vector<std::string> created_;
};
TEST_F(SystemInfoPeers, VersionAsSambaServesIt) {
    const std::vector<std::string> lines = texts(readVersion(registry(), peer().address));
    // Samba's registry gives its version and system root.
    for (const char* value : {"CurrentVersion", "SystemRoot"}) {
        const ToolResult r = netRpc(*env_, peer(), {"registry", "getvalue", "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", value});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto quote = r.out.find('"');
        ASSERT_NE(quote, std::string::npos) << r.out;
        const std::string text = r.out.substr(quote + 1, r.out.find('"', quote + 1) - quote - 1);
        const std::string line = std::string(value == std::string("CurrentVersion") ? "Current Version: " : "SystemRoot: ") + text;
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
    // The other topics' keys are not in Samba's registry: those topics show nothing.
    for (int kind : {105, 106, 108})
        EXPECT_TRUE(readTopic(registry(), peer().address, kind).empty()) << kind;
    // A computer that does not answer shows nothing either.
    EXPECT_TRUE(readVersion(registry(), "127.0.0.1").empty());
}

TEST_F(SystemInfoPeers, EveryTopicWrittenOnThePeerReadsBack) {
    const std::string system = "HARDWARE\\DESCRIPTION\\System";
    set(system + "\\CentralProcessor\\0", "~MHz", reg::Dword, dword(2394));
    set(system + "\\CentralProcessor\\0", "ProcessorNameString", reg::Sz, std::string("Intel(R) Xeon(TM)\0", 18));
    set("HARDWARE\\RESOURCEMAP\\System resources\\Physical Memory", ".Translated", reg::ResourceList,
        std::string("\x03\x01\x00\x00\x00\x00\xF0\x3E", 8));
    const std::string device = "SYSTEM\\ControlSet001\\Services\\calvga\\Device0";
    set("HARDWARE\\DEVICEMAP\\VIDEO", "\\Device\\Video0", reg::Sz, "\\Registry\\Machine\\" + device + '\0');
    set(device, "HardwareInformation.ChipType", reg::Binary, std::string("A\0T\0I\0\0\0", 8));
    set(device, "HardwareInformation.MemorySize", reg::Binary, dword(0x08000000));
    const std::string env = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
    set(env, "CALDEPLOY", reg::MultiSz, std::string("a\0b\0\0", 5));
    set(env, "CALBIG", reg::Sz, std::string(3000, 'x') + '\0');  // too large for the report: the listing ends
    const std::string classes = "SYSTEM\\CurrentControlSet\\Control\\Class\\{CAL00000-0000-0000-0000-000000000001}";
    set(classes, "", reg::Sz, std::string("Display\0", 8));
    set(classes + "\\0000", "DriverDesc", reg::Sz, std::string("Calimor VGA\0", 12));
    set(classes + "\\0000", "ProviderName", reg::Sz, std::string("Calimor\0", 8));

    const std::vector<std::string> hardware = texts(readHardware(registry(), peer().address));
    EXPECT_EQ(hardware, (std::vector<std::string>{"CPU (0) - ~MHz: 2394", "CPU (0) - Processor Name String: Intel(R) Xeon(TM)",
                                                  "Physical Memory: 1022 MB"}));
    // Samba's own tool reads the same processor speed.
    const ToolResult mhz = netRpc(*env_, peer(), {"registry", "getvalue", "HKLM\\" + system + "\\CentralProcessor\\0", "~MHz"});
    EXPECT_NE(mhz.out.find("2394"), std::string::npos) << mhz.out << mhz.err;

    EXPECT_EQ(texts(readVideo(registry(), peer().address)),
              (std::vector<std::string>{"Chip Type: ATI", "Memory Size: 128 MB"}));
    const std::vector<std::string> environment = texts(readEnvironment(registry(), peer().address));
    EXPECT_EQ(environment, (std::vector<std::string>{"CALDEPLOY: a b "}));

    const InfoItems devices = readDevices(registry(), peer().address);
    const auto display = std::find_if(devices.begin(), devices.end(), [](const InfoItem& i) { return i.text == "Display"; });
    ASSERT_NE(display, devices.end());
    ASSERT_EQ(texts(display->children), (std::vector<std::string>{"Calimor VGA"}));
    EXPECT_EQ(texts(display->children[0].children), (std::vector<std::string>{"Provider: Calimor"}));

    // Samba serves the CurrentVersion key from its own code: no sub-key can be made there
    // (ERROR_NOT_SUPPORTED), so a peer lists no hotfix.
    HKey hotfix = HKeyNone;
    EXPECT_EQ(registry().createKey(machine_, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\HotFix", "",
                                   reg::OptionNonVolatile, reg::KeyAllAccess, &hotfix, nullptr),
              50);
    EXPECT_TRUE(readHotfixes(registry(), peer().address).empty());
}

}  // namespace
}  // namespace calimor::peers
