// The system information report: value texts, line forms, and the six topics read from a
// small lab through the registry service.

#include <gtest/gtest.h>

#include <ctime>

#include "network/system_info.h"
#include "platform/lab/lab.h"
#include "platform/lab/lab_platform.h"
#include "platform/registry.h"
#include "test_lab.h"

namespace calimor {
namespace {

using namespace platform;
using testing::TempDir;

std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out += char(b);
    return out;
}

std::string dword(std::uint32_t v) { return bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)}); }

std::string utf16(std::string_view text) {
    std::string out;
    for (char c : text) out += std::string{c, '\0'};
    return out + std::string(2, '\0');
}

std::string display(std::uint32_t type, const std::string& data) {
    return displayTextOf(type, reinterpret_cast<const std::uint8_t*>(data.data()), std::uint32_t(data.size()));
}

std::vector<std::string> texts(const InfoItems& items) {
    std::vector<std::string> out;
    for (const InfoItem& item : items) out.push_back(item.text);
    return out;
}

TEST(ValueTexts, DisplayTextByType) {
    struct Case {
        std::uint32_t type;
        std::string data;
        std::string text;
    } cases[] = {
        {reg::Dword, dword(10), "0x0000000a"},
        {reg::DwordBigEndian, bytes({0x00, 0x00, 0x01, 0x02}), "0x02010000"},
        {reg::Binary, bytes({0xAB, 0x01}), "0x01ab"},
        {reg::ResourceList, bytes({0x00, 0xF0, 0x3E}), "0x3ef000"},
        {reg::Binary, "", "0x"},
        {reg::MultiSz, std::string("a\0b\0\0", 5), "a b "},
        {reg::MultiSz, std::string("a\0\0c\0\0", 6), "a "},             // up to the first empty string
        {reg::MultiSz, std::string("a\0b", 3), "a b "},                  // no final zeros
        {reg::Sz, std::string("text\0rest", 9), "text"},
        {reg::ExpandSz, "%SystemRoot%", "%SystemRoot%"},                  // no closing zero
        {reg::Qword, std::string("\x41\x42\0\0\0\0\0\0", 8), "AB"},      // any other type reads as text
    };
    for (const Case& c : cases) EXPECT_EQ(display(c.type, c.data), c.text) << c.text;

    // At most 1023 characters, whatever the type.
    EXPECT_EQ(display(reg::Sz, std::string(1024, 'x')).size(), 1023u);
    const std::string hex = display(reg::Binary, std::string(1024, '\x11'));
    EXPECT_EQ(hex.size(), 1023u);
    EXPECT_EQ(hex.substr(0, 4), "0x11");
}

TEST(ValueTexts, HexadecimalNumbers) {
    EXPECT_EQ(hexNumber("0x0000000a"), 10u);
    EXPECT_EQ(hexNumber("0x0000095a"), 2394u);
    EXPECT_EQ(hexNumber("75"), 0x75u);  // a text value is read as hexadecimal too
    EXPECT_EQ(hexNumber(""), 0u);
    EXPECT_EQ(hexNumber("0x"), 0u);
    EXPECT_EQ(hexNumber("1fz9"), 0x1fu);
    EXPECT_EQ(hexNumber("0x0000000100000002"), 2u) << "the low 32 bits of a longer number";
}

TEST(ValueTexts, BinaryText) {
    // "ATI" in UTF-16 with its closing zero, as a binary value's display text.
    EXPECT_EQ(binaryText(display(reg::Binary, utf16("ATI"))), "ATI");
    EXPECT_EQ(binaryText("0x0000004900540041"), "ATI");
    EXPECT_EQ(binaryText("414"), "\x04" "A");  // a last group of one digit is taken alone
    EXPECT_EQ(binaryText(""), "");
    EXPECT_EQ(binaryText("0x00e9"), "\xC3\xA9") << "Latin-1 e acute, written in UTF-8";
}

TEST(LineForms, MemoryLines) {
    // The last four bytes of the list hold 0x3EF00000: (0x3EF00000 + 0xF9D000) / 1 MB.
    const std::string list = bytes({0x01, 0x02, 0x00, 0x00, 0xF0, 0x3E});
    EXPECT_EQ(physicalMemoryLine(display(reg::ResourceList, list)), "Physical Memory: 1022 MB");
    // 4 GB and more is counted, not wrapped.
    EXPECT_EQ(physicalMemoryLine(display(reg::ResourceList, dword(0xFF063000))), "Physical Memory: 4096 MB");
    EXPECT_EQ(physicalMemoryLine(""), "");
    EXPECT_EQ(adapterMemoryLine(display(reg::Binary, dword(0x08000000))), "Memory Size: 128 MB");
    EXPECT_EQ(adapterMemoryLine(display(reg::Dword, dword(0x00800000))), "Memory Size: 8 MB");
    EXPECT_EQ(adapterMemoryLine(""), "");
}

TEST(LineForms, InstallDateInLocalTime) {
    const std::int32_t when = 1136073600;  // 2006-01-01 00:00 UTC
    const std::time_t t = when;
    std::tm local{};
    ASSERT_TRUE(localtime_r(&t, &local));
    char expected[80];
    std::snprintf(expected, sizeof expected, "Install Date (mm/dd/yy): %02d/%02d/%d %02d:%02d", local.tm_mon + 1,
                  local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min);
    EXPECT_EQ(installDateLine(when), expected);
}

TEST(LineForms, DriverSettingsPathInTheHardwareProfile) {
    struct Case {
        const char* driverKey;
        const char* path;
    } cases[] = {
        {"System\\ControlSet001\\Services\\vga\\Device0", "System\\CurrentControlSet\\Services\\vga\\Device0"},
        {"SYSTEM\\CurrentControlSet\\Services\\nv4\\Device0", "System\\CurrentControlSet\\Services\\nv4\\Device0"},
        {"ControlSet002\\Services\\ati2mtag\\Device1", "System\\CurrentControlSet\\Services\\ati2mtag\\Device1"},
        {"Services\\vga\\Device0", "System\\CurrentControlSet\\Services\\vga\\Device0"},
        {"System\\CurrentControl", "System\\CurrentControlSet\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(profileDriverPath(c.driverKey), c.path) << c.driverKey;
}

// PC1 of the test lab with the keys of every topic; OFFPC cannot be reached.
class Topics : public ::testing::Test {
protected:
    void SetUp() override {
        lab_ = testing::makeTestLab(dir_.file("lab.db"));
        ASSERT_TRUE(lab_);
        platform_ = lab::makeLabPlatform(lab_);
    }
    void set(const std::string& key, const char* name, std::uint32_t type, const std::string& data,
             const char* computer = "PC1") {
        std::string error;
        ASSERT_TRUE(lab_->setValue(computer, "HKEY_LOCAL_MACHINE\\" + key, name, type, data, &error)) << error;
    }
    void text(const std::string& key, const char* name, const std::string& value) {
        set(key, name, reg::Sz, value + '\0');
    }
    void key(const std::string& key) {
        std::string error;
        ASSERT_TRUE(lab_->ensureKey("PC1", "HKEY_LOCAL_MACHINE\\" + key, &error)) << error;
    }
    Registry& registry() { return platform_->registry(); }

    TempDir dir_;
    std::shared_ptr<lab::Lab> lab_;
    std::unique_ptr<Platform> platform_;
};

TEST_F(Topics, VersionLinesSortedWithTheInstallDate) {
    const std::string cv = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    text(cv, "ProductName", "Microsoft Windows XP");
    text(cv, "CSDVersion", "Service Pack 2");
    text(cv, "RegDone", "");  // empty: no line
    text(cv, "ServicePathSourcePath", "\\\\FS01\\Install");
    set(cv, "InstallDate", reg::Dword, dword(1136073600));
    const InfoItems items = readVersion(registry(), "PC1");
    std::vector<std::string> expected = {"CSD Version: Service Pack 2", installDateLine(1136073600),
                                         "Product Name: Microsoft Windows XP",
                                         "Service Path Source Path: \\\\FS01\\Install"};
    EXPECT_EQ(texts(items), expected);
    for (const InfoItem& item : items) EXPECT_FALSE(item.group);
}

TEST_F(Topics, HardwareProcessorsMemoryAndHal) {
    const std::string system = "HARDWARE\\DESCRIPTION\\System";
    text(system, "Identifier", "AT/AT COMPATIBLE");
    set(system + "\\CentralProcessor\\0", "~MHz", reg::Dword, dword(2394));
    text(system + "\\CentralProcessor\\0", "VendorIdentifier", "GenuineIntel");
    text(system + "\\CentralProcessor\\1", "ProcessorNameString", "Intel(R) Xeon(TM)");
    set("HARDWARE\\RESOURCEMAP\\System resources\\Physical Memory", ".Translated", reg::ResourceList,
        bytes({0x03, 0x01, 0x00, 0x00, 0xF0, 0x3E}));
    key("HARDWARE\\RESOURCEMAP\\Hardware Abstraction Layer\\ACPI Uniprocessor PC");
    const std::vector<std::string> expected = {
        "CPU (0) - ~MHz: 2394", "CPU (0) - Vendor Identifier: GenuineIntel",
        "CPU (1) - Processor Name String: Intel(R) Xeon(TM)", "HAL: ACPI Uniprocessor PC",
        "Identifier: AT/AT COMPATIBLE", "Physical Memory: 1022 MB"};
    EXPECT_EQ(texts(readHardware(registry(), "PC1")), expected);
}

TEST_F(Topics, VideoAdapterAndItsProfileSettings) {
    const std::string device = "System\\ControlSet001\\Services\\vga\\Device0";
    text("HARDWARE\\DEVICEMAP\\VIDEO", "\\Device\\Video0", "\\Registry\\Machine\\" + device);
    text(device, "Device Description", "Standard VGA");
    set(device, "HardwareInformation.ChipType", reg::Binary, utf16("ATI"));
    set(device, "HardwareInformation.MemorySize", reg::Binary, dword(0x08000000));
    set(device, "InstalledDisplayDrivers", reg::MultiSz, std::string("vga\0framebuf\0\0", 14));
    text("HARDWARE\\DESCRIPTION\\System", "VideoBiosDate", "10/12/04");
    const std::string profile =
        "SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current\\System\\CurrentControlSet\\Services\\vga\\Device0";
    set(profile, "DefaultSettings.VRefresh", reg::Dword, dword(1));  // the hardware's default: no line
    set(profile, "DefaultSettings.XResolution", reg::Dword, dword(1024));
    set(profile, "DefaultSettings.YResolution", reg::Dword, dword(768));
    set(profile, "DefaultSettings.BitsPerPel", reg::Dword, dword(16));
    std::vector<std::string> expected = {"Chip Type: ATI", "Device Description: Standard VGA",
                                         "Driver names: vga framebuf ", "Memory Size: 128 MB",
                                         "Resolution: 1024 x 768 x 16 Bits/Pixel", "Video Bios Date: 10/12/04"};
    EXPECT_EQ(texts(readVideo(registry(), "PC1")), expected);

    set(profile, "DefaultSettings.VRefresh", reg::Dword, dword(75));
    expected.insert(expected.begin() + 4, "Refresh Frequency: 75 Hertz");
    EXPECT_EQ(texts(readVideo(registry(), "PC1")), expected);
}

TEST_F(Topics, DevicesByClassOnlyWithADescription) {
    const std::string classes = "SYSTEM\\CurrentControlSet\\Control\\Class\\";
    text(classes + "{B}", "", "Network adapters");
    text(classes + "{B}\\0001", "DriverDesc", "WAN Miniport");
    text(classes + "{B}\\0000", "DriverDesc", "Intel PRO/100");
    text(classes + "{B}\\0000", "DriverVersion", "7.1.13.0");
    text(classes + "{B}\\0000", "ProviderName", "Intel");
    text(classes + "{A}", "", "System devices");
    key(classes + "{A}\\Properties");  // no description: the class shows nothing
    text(classes + "{C}", "", "Display");
    text(classes + "{C}\\0000", "DriverDesc", "GeForce");

    const InfoItems items = readDevices(registry(), "PC1");
    ASSERT_EQ(texts(items), (std::vector<std::string>{"Display", "Network adapters"}));
    const InfoItem& network = items[1];
    EXPECT_TRUE(network.group);
    ASSERT_EQ(texts(network.children), (std::vector<std::string>{"Intel PRO/100", "WAN Miniport"}));
    EXPECT_TRUE(network.children[0].group);
    EXPECT_EQ(texts(network.children[0].children), (std::vector<std::string>{"Version: 7.1.13.0", "Provider: Intel"}));
    EXPECT_TRUE(network.children[1].children.empty());
}

TEST_F(Topics, HotfixesWithAndWithoutDescription) {
    const std::string fixes = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\HotFix\\";
    text(fixes + "KB890859", "Installed By", "Administrator");
    set(fixes + "KB890859", "Service Pack", reg::Dword, dword(2));
    set(fixes + "KB890859", "Installed", reg::Dword, dword(1));
    set(fixes + "KB890859", "Valid", reg::Dword, dword(0));
    text(fixes + "KB873339", "Fix Description", "Windows Hotfix - KB873339");
    text(fixes + "KB873339", "Comments", "");

    const InfoItems items = readHotfixes(registry(), "PC1");
    ASSERT_EQ(texts(items), (std::vector<std::string>{"KB873339 (Windows Hotfix - KB873339)", "KB890859"}));
    const std::vector<std::string> lines = texts(items[1].children);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("Install Date: ", 0), 0u) << lines[0];
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"Installed", "Installed by: Administrator", "SP2"}));
    ASSERT_EQ(items[0].children.size(), 1u) << "only the install date";
}

TEST_F(Topics, EnvironmentValuesUntilOneDoesNotFit) {
    const std::string env = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
    set(env, "windir", reg::ExpandSz, std::string("%SystemRoot%\0", 13));
    set(env, "DEPLOY", reg::MultiSz, std::string("\\\\FS01\\Deploy\0\\\\FS01\\Tools\0\0", 27));
    text(env, "EMPTY", "");
    set(env, "Big", reg::Sz, std::string(2000, 'x'));  // larger than the buffer: the listing ends
    text(env, "AFTER", "never shown");
    EXPECT_EQ(texts(readEnvironment(registry(), "PC1")),
              (std::vector<std::string>{"DEPLOY: \\\\FS01\\Deploy \\\\FS01\\Tools ", "windir: %SystemRoot%"}));
}

TEST_F(Topics, NothingForAnEmptyNameAnUnreachableComputerOrMissingKeys) {
    text("HARDWARE\\DESCRIPTION\\System", "Identifier", "AT/AT COMPATIBLE");
    for (int kind = 104; kind <= 109; ++kind) {
        EXPECT_TRUE(readTopic(registry(), "", kind).empty()) << kind;
        EXPECT_TRUE(readTopic(registry(), "OFFPC", kind).empty()) << kind;
        EXPECT_TRUE(readTopic(registry(), "NOREG", kind).empty()) << kind;
        EXPECT_TRUE(readTopic(registry(), "DC1", kind).empty()) << kind;
    }
    EXPECT_EQ(texts(readTopic(registry(), "PC1", 105)), (std::vector<std::string>{"Identifier: AT/AT COMPATIBLE"}));
    EXPECT_TRUE(readTopic(registry(), "PC1", 103).empty());
    // A protected key is skipped and the topic goes on.
    std::string error;
    ASSERT_TRUE(lab_->setProtection("PC1", "HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION", lab::kProtectDenied, &error));
    key("HARDWARE\\RESOURCEMAP\\Hardware Abstraction Layer\\MPS Multiprocessor PC");
    EXPECT_EQ(texts(readTopic(registry(), "PC1", 105)), (std::vector<std::string>{"HAL: MPS Multiprocessor PC"}));
}

// The demo network shows every line form somewhere.
TEST(DemoNetwork, EveryLineFormIsShown) {
    TempDir dir;
    std::string error;
    auto platform = lab::openOrCreateDemoLab(dir.file("lab.db"), "CONSOLE", &error);
    ASSERT_TRUE(platform) << error;
    Registry& registry = platform->registry();
    std::vector<std::string> all;
    auto collect = [&all](const InfoItems& items, auto&& self) -> void {
        for (const InfoItem& item : items) {
            all.push_back(item.text);
            self(item.children, self);
        }
    };
    for (const char* computer : {"DC01", "WS-XP01", "WS-XP02", "WS-XP03", "WS-NT01", "VISTA01", "CONSOLE"})
        for (int kind = 104; kind <= 109; ++kind) collect(readTopic(registry, computer, kind), collect);
    auto shown = [&all](const std::string& text) {
        return std::find(all.begin(), all.end(), text) != all.end();
    };
    auto shownStart = [&all](const std::string& start) {
        return std::any_of(all.begin(), all.end(), [&](const std::string& t) { return t.rfind(start, 0) == 0; });
    };
    for (const char* line : {"CPU (0) - ~MHz: 2394", "CPU (1) - ~MHz: 2794", "Physical Memory: 1022 MB",
                             "Physical Memory: 2048 MB", "Memory Size: 128 MB", "Chip Type: GeForce 6200",
                             "Chip Type: ATI RAGE XL", "Refresh Frequency: 75 Hertz",
                             "Resolution: 800 x 600 x 16 Bits/Pixel", "KB890859", "SP2", "Valid", "Installed",
                             "NVL_DEPLOY: \\\\FS01\\Deploy \\\\FS01\\Tools ", "HAL: ACPI Uniprocessor PC",
                             "Driver names: nv4_disp ", "Display", "Primary IDE Channel", "Provider: Microsoft"})
        EXPECT_TRUE(shown(line)) << line;
    for (const char* start : {"Install Date (mm/dd/yy): ", "Install Date: ", "Service Path Source Path: ",
                              "KB873339 (", "Comments: ", "Product Id: "})
        EXPECT_TRUE(shownStart(start)) << start;
    EXPECT_FALSE(shown("Refresh Frequency: 1 Hertz"));
    EXPECT_FALSE(shown("System devices")) << "a class without a described device";
}

}  // namespace
}  // namespace calimor
