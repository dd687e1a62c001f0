#include "platform/lab/demo_network.h"

#include <cstdio>
#include <memory>
#include <unistd.h>

#include "platform/win32_types.h"

namespace calimor::platform::lab {

namespace {

constexpr const char* kLm = "HKEY_LOCAL_MACHINE\\";

std::string sz(std::string_view text) { return std::string(text) + '\0'; }

std::string dword(std::uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[std::size_t(i)] = char(v >> (8 * i));
    return out;
}

std::string multi(std::initializer_list<const char*> items) {
    std::string out;
    for (const char* item : items) {
        out += item;
        out += '\0';
    }
    return out + '\0';
}

// Text as Windows drivers store it in binary values: UTF-16LE with its closing zero.
std::string wideBinary(std::string_view text) {
    std::string out;
    for (char ch : text) {
        out += ch;
        out += '\0';
    }
    return out + std::string(2, '\0');
}

// A resource list of the physical memory ranges; the last range's length makes the size the
// report computes.
std::string memoryResourceList(std::uint32_t megabytes) {
    std::string out;
    auto u16 = [&](std::uint16_t v) { out += char(v & 0xFF); out += char(v >> 8); };
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out += char(v >> (8 * i)); };
    auto u64 = [&](std::uint64_t v) { for (int i = 0; i < 8; ++i) out += char(v >> (8 * i)); };
    u32(1);           // one full descriptor
    u32(1);           // internal bus
    u32(0);           // bus number
    u16(1); u16(1);   // version, revision
    u32(3);           // three ranges
    auto range = [&](std::uint64_t start, std::uint32_t length) {
        out += char(3);  // memory
        out += char(1);  // device exclusive
        u16(0);
        u64(start);
        u32(length);
    };
    range(0x1000, 0x9E000);
    range(0x100000, 0x00EFF000);
    range(0x01000000, megabytes * 1048576u - 0xF9D000u);
    return out;
}

struct Os {
    std::uint32_t major, minor;
    const char* product;
    const char* build;
    const char* servicePack;
    const char* root;
    const char* hal;
};

constexpr Os kNt4Server{4, 0, "Microsoft Windows NT", "1381", "Service Pack 6", "C:\\WINNT", "PC Compatible Eisa/Isa HAL"};
constexpr Os kNt4Workstation{4, 0, "Microsoft Windows NT", "1381", "Service Pack 6", "C:\\WINNT", "PC Compatible Eisa/Isa HAL"};
constexpr Os kW2k{5, 0, "Microsoft Windows 2000", "2195", "Service Pack 4", "C:\\WINNT", "ACPI Uniprocessor PC"};
constexpr Os kW2003{5, 2, "Microsoft Windows Server 2003", "3790", "Service Pack 2", "C:\\WINDOWS", "ACPI Multiprocessor PC"};
constexpr Os kXp{5, 1, "Microsoft Windows XP", "2600", "Service Pack 2", "C:\\WINDOWS", "ACPI Uniprocessor PC"};
constexpr Os kVista{6, 0, "Windows Vista (TM) Business", "6001", "Service Pack 1", "C:\\Windows", "ACPI x86-based PC"};

struct Seeder {
    Seeder(Lab& l, std::string* e) : lab(l), error(e) {}
    Lab& lab;
    std::string* error;
    bool ok = true;
    // The registry of the computer being seeded, written in one go; any other change of the
    // lab first keeps what it wrote.
    std::unique_ptr<Lab::RegistryWriter> writer;
    std::string writerComputer;

    Lab::RegistryWriter* registry(const std::string& computer) {
        if (writer && writerComputer != computer) flush();
        if (!ok) return nullptr;
        if (!writer) {
            writer = std::make_unique<Lab::RegistryWriter>(lab, computer, error);
            writerComputer = computer;
            ok = writer->ok();
        }
        return ok ? writer.get() : nullptr;
    }
    void flush() {
        if (!writer) return;
        if (ok) ok = writer->commit();
        writer.reset();
    }
    void value(const std::string& computer, const std::string& key, const char* name, std::uint32_t type,
               const std::string& data) {
        if (auto* w = registry(computer)) ok = w->setValue(key, name, type, data);
    }
    void text(const std::string& computer, const std::string& key, const char* name, std::string_view v) {
        value(computer, key, name, reg::Sz, sz(v));
    }
    void number(const std::string& computer, const std::string& key, const char* name, std::uint32_t v) {
        value(computer, key, name, reg::Dword, dword(v));
    }
    void key(const std::string& computer, const std::string& key) {
        if (auto* w = registry(computer)) ok = w->ensureKey(key);
    }
    void protect(const std::string& computer, const std::string& key, int protection) {
        if (auto* w = registry(computer)) ok = w->setProtection(key, protection);
    }
    void computer(ComputerRecord c) {
        flush();
        if (ok) ok = lab.addComputer(c, error);
    }
    void account(const char* domain, const char* name, std::uint32_t privilege, const char* comment) {
        flush();
        AccountRecord a;
        a.domain = domain;
        a.name = name;
        a.privilege = privilege;
        a.comment = comment;
        if (ok) ok = lab.addAccount(a, error);
    }
    void logon(const std::string& computer, const std::string& account, const char* server = "") {
        flush();
        if (ok) ok = lab.logon(computer, account, server, error);
    }
    void file(const std::string& computer, const char* path, const std::string& data) {
        flush();
        if (ok) ok = lab.putFile(computer, path, data, fa::ReadOnly | fa::Hidden | fa::System | fa::Archive, error);
    }
    // Anything else the seeding does goes through the lab directly: keep the registry first.
    Lab& direct() {
        flush();
        return lab;
    }
};

// What every NT computer of the lab holds in HKEY_LOCAL_MACHINE.
void seedMachine(Seeder& s, const std::string& name, const Os& os, int index, bool server, bool full) {
    const std::string cv = std::string(kLm) + "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    s.text(name, cv, "CSDVersion", os.servicePack);
    s.text(name, cv, "CurrentBuildNumber", os.build);
    s.text(name, cv, "CurrentType", server ? "Multiprocessor Free" : "Uniprocessor Free");
    s.text(name, cv, "CurrentVersion", std::to_string(os.major) + "." + std::to_string(os.minor));
    s.number(name, cv, "InstallDate", 1136073600u + std::uint32_t(index) * 2764800u);
    s.text(name, cv, "PathName", os.root);
    char pid[40];
    std::snprintf(pid, sizeof pid, "55274-640-%07d-23%03d", 1357911 + index * 7919, 100 + index);
    s.text(name, cv, "ProductId", pid);
    s.text(name, cv, "ProductName", os.product);
    s.text(name, cv, "RegDone", "");
    s.text(name, cv, "RegisteredOrganization", "Nordval Logistics");
    s.text(name, cv, "RegisteredOwner", "IT Department");
    s.text(name, cv, "SoftwareType", "SYSTEM");
    s.text(name, cv, "SourcePath", "D:\\I386");
    if (server) s.text(name, cv, "ServicePathSourcePath", "\\\\FS01\\Install\\" + std::string(os.build));
    s.text(name, cv, "SystemRoot", os.root);
    const std::string control = std::string(kLm) + "SYSTEM\\CurrentControlSet\\Control";
    s.text(name, control + "\\ComputerName\\ComputerName", "ComputerName", name);
    const std::string policies = std::string(kLm) + "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies";
    s.number(name, policies + "\\Explorer", "NoDriveTypeAutoRun", 0x91);
    s.key(name, policies + "\\System");
    s.key(name, std::string(kLm) + "SOFTWARE\\Policies\\Microsoft\\Windows");
    s.number(name, std::string(kLm) + "SYSTEM\\CurrentControlSet\\Services\\USBSTOR", "Start", 3);
    s.key(name, std::string(kLm) + "SAM\\SAM");
    s.key(name, std::string(kLm) + "SECURITY\\Policy");
    s.protect(name, std::string(kLm) + "SAM\\SAM", kProtectDenied);
    s.protect(name, std::string(kLm) + "SECURITY", kProtectDenied);
    if (!full) return;

    const std::string hotfix = cv + "\\HotFix";
    const char* fixes[][2] = {{"KB873339", "Windows Hotfix - KB873339"},
                              {"KB885835", "Windows Hotfix - KB885835"},
                              {"KB890859", ""},
                              {"Q147222", ""}};
    for (int i = 0; i < (os.major == 6 ? 0 : 4); ++i) {
        const std::string fix = hotfix + "\\" + fixes[i][0];
        if (*fixes[i][1]) s.text(name, fix, "Fix Description", fixes[i][1]);
        s.text(name, fix, "Comments", i == 3 ? "This hotfix should be installed with Service Pack" : "");
        s.text(name, fix, "Installed By", "Administrator");
        s.text(name, fix, "Installed On", "3/14/2006");
        s.number(name, fix, "Installed", 1);
        s.number(name, fix, "Service Pack", i == 3 ? 0 : 2);
        s.number(name, fix, "Valid", i == 2 ? 0 : 1);
    }

    const std::string system = std::string(kLm) + "HARDWARE\\DESCRIPTION\\System";
    s.text(name, system, "Identifier", "AT/AT COMPATIBLE");
    s.text(name, system, "SystemBiosDate", server ? "02/11/05" : "06/23/05");
    s.text(name, system, "VideoBiosDate", "10/12/04");
    for (int cpu = 0; cpu < (server ? 2 : 1); ++cpu) {
        const std::string p = system + "\\CentralProcessor\\" + std::to_string(cpu);
        s.text(name, p, "Identifier", server ? "x86 Family 15 Model 2 Stepping 9" : "x86 Family 15 Model 4 Stepping 1");
        // NT 4 gives no processor name; the workstations are of two generations.
        const bool older = !server && index % 3 == 1;
        if (os.major > 4)
            s.text(name, p, "ProcessorNameString",
                   server ? "Intel(R) Xeon(TM) CPU 2.80GHz"
                          : older ? "Intel(R) Pentium(R) 4 CPU 2.40GHz" : "Intel(R) Pentium(R) 4 CPU 3.00GHz");
        s.text(name, p, "VendorIdentifier", "GenuineIntel");
        s.number(name, p, "~MHz", server ? 2794 : older ? 2394 : 2994);
    }
    s.value(name, std::string(kLm) + "HARDWARE\\RESOURCEMAP\\System resources\\Physical Memory", ".Translated",
            reg::ResourceList, memoryResourceList(server ? 2048 : index % 3 == 1 ? 1022 : (index % 2 ? 512 : 1024)));
    s.key(name, std::string(kLm) + "HARDWARE\\RESOURCEMAP\\Hardware Abstraction Layer\\" + os.hal);

    const char* driver = server ? "ati2mtag" : "nv4";
    const std::string device = std::string("System\\ControlSet001\\Services\\") + driver + "\\Device0";
    s.text(name, std::string(kLm) + "HARDWARE\\DEVICEMAP\\VIDEO", "\\Device\\Video0", "\\Registry\\Machine\\" + device);
    const std::string dk = std::string(kLm) + device;
    const char* adapter = server ? "RAGE XL PCI" : "NVIDIA GeForce 6200";
    s.text(name, dk, "Device Description", adapter);
    s.value(name, dk, "HardwareInformation.AdapterString", reg::Binary, wideBinary(adapter));
    s.value(name, dk, "HardwareInformation.BiosString", reg::Binary, wideBinary(server ? "BK-ATI VER008.005.026" : "Version 5.44.02.16.00"));
    s.value(name, dk, "HardwareInformation.ChipType", reg::Binary, wideBinary(server ? "ATI RAGE XL" : "GeForce 6200"));
    s.value(name, dk, "HardwareInformation.DacType", reg::Binary, wideBinary("Integrated RAMDAC"));
    s.value(name, dk, "HardwareInformation.MemorySize", reg::Binary, dword(server ? 0x00800000u : 0x08000000u));
    s.value(name, dk, "InstalledDisplayDrivers", reg::MultiSz, multi({server ? "ati2dvai" : "nv4_disp"}));
    const std::string profile = std::string(kLm) + "SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current\\System\\"
                                "CurrentControlSet\\Services\\" + driver + "\\Device0";
    s.number(name, profile, "DefaultSettings.VRefresh", server ? 1 : 75);
    s.number(name, profile, "DefaultSettings.XResolution", server ? 800 : 1280);
    s.number(name, profile, "DefaultSettings.YResolution", server ? 600 : 1024);
    s.number(name, profile, "DefaultSettings.BitsPerPel", server ? 16 : 32);

    const std::string classes = control + "\\Class\\";
    struct Device { const char* cls; const char* clsName; const char* desc; const char* version; const char* date;
                    const char* inf; const char* provider; };
    const Device devices[] = {
        {"{4D36E968-E325-11CE-BFC1-08002BE10318}", "Display", adapter, server ? "6.13.10.6166" : "6.14.10.8421",
         server ? "9-2-2004" : "4-6-2006", "oem2.inf", server ? "ATI Technologies Inc." : "NVIDIA"},
        {"{4D36E972-E325-11CE-BFC1-08002BE10318}", "Network adapters", "Intel(R) PRO/100 VE Network Connection",
         "7.1.13.0", "7-1-2001", "net8255x.inf", "Intel"},
        {"{4D36E972-E325-11CE-BFC1-08002BE10318}", "Network adapters", "WAN Miniport (PPTP)", "5.1.2535.0",
         "7-1-2001", "netrasa.inf", "Microsoft"},
        {"{4D36E96A-E325-11CE-BFC1-08002BE10318}", "IDE ATA/ATAPI controllers", "Primary IDE Channel",
         "5.1.2600.2180", "7-1-2001", "mshdc.inf", "Microsoft"},
    };
    int n = 0;
    std::string last;
    for (const auto& d : devices) {
        n = last == d.cls ? n + 1 : 0;
        last = d.cls;
        s.text(name, classes + d.cls, "", d.clsName);
        char sub[16];
        std::snprintf(sub, sizeof sub, "%04d", n);
        const std::string dev = classes + d.cls + "\\" + sub;
        s.text(name, dev, "DriverDesc", d.desc);
        s.text(name, dev, "DriverVersion", d.version);
        s.text(name, dev, "DriverDate", d.date);
        s.text(name, dev, "InfPath", d.inf);
        s.text(name, dev, "ProviderName", d.provider);
    }
    // A class whose only device has no description shows nothing.
    s.text(name, classes + "{4D36E97D-E325-11CE-BFC1-08002BE10318}", "", "System devices");
    s.key(name, classes + "{4D36E97D-E325-11CE-BFC1-08002BE10318}\\Properties");

    const std::string env = control + "\\Session Manager\\Environment";
    s.value(name, env, "ComSpec", reg::ExpandSz, sz("%SystemRoot%\\system32\\cmd.exe"));
    s.text(name, env, "NUMBER_OF_PROCESSORS", server ? "2" : "1");
    s.text(name, env, "OS", "Windows_NT");
    s.value(name, env, "Path", reg::ExpandSz, sz("%SystemRoot%\\system32;%SystemRoot%;%SystemRoot%\\System32\\Wbem"));
    s.text(name, env, "PATHEXT", ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH");
    s.text(name, env, "PROCESSOR_ARCHITECTURE", "x86");
    s.text(name, env, "PROCESSOR_LEVEL", "15");
    s.value(name, env, "TEMP", reg::ExpandSz, sz("%SystemRoot%\\TEMP"));
    s.value(name, env, "TMP", reg::ExpandSz, sz("%SystemRoot%\\TEMP"));
    s.value(name, env, "windir", reg::ExpandSz, sz("%SystemRoot%"));
    // A multi-string, as some deployment tools leave there.
    if (!server) s.value(name, env, "NVL_DEPLOY", reg::MultiSz, multi({"\\\\FS01\\Deploy", "\\\\FS01\\Tools"}));
}

std::string bootIni(const Os& os, const char* drivePartition, bool extra) {
    std::string folder = std::string(os.root).substr(3);
    std::string path = std::string("multi(0)disk(0)rdisk(0)partition(") + drivePartition + ")\\" + folder;
    std::string out = "[boot loader]\r\ntimeout=30\r\ndefault=" + path + "\r\n[operating systems]\r\n";
    out += path + "=\"" + os.product + "\" /fastdetect" + (os.minor >= 1 ? " /noexecute=optin" : "") + "\r\n";
    if (extra) {
        out += path + "=\"" + os.product + " (debug)\" /fastdetect /debug /debugport=com1\r\n";
        out += "C:\\CMDCONS\\BOOTSECT.DAT=\"Microsoft Windows Recovery Console\" /cmdcons\r\n";
    }
    return out;
}

constexpr std::uint32_t kWks = sv::Workstation | sv::Server | sv::Nt;
constexpr std::uint32_t kMember = sv::Workstation | sv::Server | sv::Nt | sv::ServerNt;
constexpr std::uint32_t kPdc = kMember | sv::DomainCtrl | sv::TimeSource | sv::MasterBrowser | sv::DomainMaster;
constexpr std::uint32_t kBdc = kMember | sv::DomainBakCtrl | sv::BackupBrowser;

constexpr int kProgressStep = 1000;

bool seedDemoComputers(Lab& lab, const std::string& localName, std::string* error);

ComputerRecord machine(const char* name, const char* domain, const Os& os, std::uint32_t type, const char* comment,
                       int host, int latency) {
    ComputerRecord c;
    c.name = name;
    c.domain = domain;
    c.versionMajor = os.major;
    c.versionMinor = os.minor;
    c.serverType = type;
    c.comment = comment;
    c.address = "10.20.0." + std::to_string(host);
    c.latencyMs = latency;
    return c;
}

}  // namespace


bool seedDemoNetwork(Lab& lab, const std::string& localName, std::string* error) {
    LabDatabase::BulkWrite bulk(lab.db());
    if (!bulk.ok()) {
        if (error) *error = "the lab is busy";
        return false;
    }
    if (!seedDemoComputers(lab, localName, error)) return false;
    if (!bulk.commit()) {
        if (error) *error = "cannot write the lab";
        return false;
    }
    return true;
}

namespace {

bool seedDemoComputers(Lab& lab, const std::string& localName, std::string* error) {
    Seeder s{lab, error};
    if (!lab.addDomain("NORDVAL", error) || !lab.addDomain("NVLEGACY", error)) return false;

    struct Entry { ComputerRecord record; const Os* os; };
    std::vector<Entry> entries = {
        {machine("DC01", "NORDVAL", kW2003, kPdc, "Domain controller", 2, 3), &kW2003},
        {machine("DC02", "NORDVAL", kW2k, kBdc, "Backup domain controller", 3, 4), &kW2k},
        {machine("FS01", "NORDVAL", kW2003, kMember, "File and print server", 10, 3), &kW2003},
        {machine("APP01", "NORDVAL", kW2k, kMember | sv::SqlServer, "Accounting database", 11, 5), &kW2k},
        {machine("PRN-NT4", "NORDVAL", kNt4Server, kMember | sv::PrintQServer, "Old print server", 12, 6), &kNt4Server},
        {machine("WS-XP01", "NORDVAL", kXp, kWks, "Accounting", 101, 4), &kXp},
        {machine("WS-XP02", "NORDVAL", kXp, kWks, "Sales", 102, 4), &kXp},
        {machine("WS-XP03", "NORDVAL", kXp, kWks, "Reception", 103, 5), &kXp},
        {machine("WS-XP04", "NORDVAL", kXp, kWks, "Warehouse", 104, 8), &kXp},
        {machine("WS-2K01", "NORDVAL", kW2k, kWks, "Drawing office", 110, 5), &kW2k},
        {machine("WS-NT01", "NORDVAL", kNt4Workstation, kWks, "Laboratory", 111, 6), &kNt4Workstation},
        {machine("VISTA01", "NORDVAL", kVista, kWks, "Management", 120, 4), &kVista},
        {machine("VISTA02", "NORDVAL", kVista, kWks, "Marketing", 121, 4), &kVista},
        {machine("BRANCH-XP", "NORDVAL", kXp, kWks, "Branch office over VPN", 150, 250), &kXp},
        {machine("NTPDC", "NVLEGACY", kNt4Server, sv::Workstation | sv::Server | sv::DomainCtrl | sv::Nt | sv::ServerNt,
                 "Legacy domain controller", 200, 6), &kNt4Server},
        {machine("NTLEG-WS1", "NVLEGACY", kNt4Workstation, kWks, "Legacy workstation", 201, 6), &kNt4Workstation},
    };
    entries[8].record.reachable = false;         // WS-XP04 is off
    entries[12].record.remoteRegistry = false;   // VISTA02: remote registry stopped
    // A Windows 98 computer of the domain's browse list, outside the NT family.
    ComputerRecord kiosk = machine("KIOSK98", "NORDVAL", kXp, sv::Workstation | sv::Server, "Visitor kiosk", 130, 5);
    kiosk.platformId = 400;
    kiosk.versionMajor = 4;
    kiosk.versionMinor = 10;
    s.computer(kiosk);

    ComputerRecord local = machine(localName.c_str(), "NORDVAL", kXp, kWks, "Administration console", 50, 0);
    local.isLocal = true;
    entries.push_back({local, &kXp});

    int index = 0;
    for (auto& e : entries) {
        s.computer(e.record);
        const bool server = (e.record.serverType & sv::ServerNt) != 0;
        seedMachine(s, e.record.name, *e.os, index++, server, true);
    }
    if (!s.ok) return false;

    // Accounts: the domain's, and local users on some computers.
    s.account("NORDVAL", "Administrator", UserPrivAdmin, "Built-in account for administering the computer/domain");
    s.account("NORDVAL", "Guest", UserPrivGuest, "Built-in account for guest access to the computer/domain");
    s.account("NORDVAL", "jmartin", UserPrivAdmin, "Julien Martin, network administrator");
    s.account("NORDVAL", "sdubois", UserPrivUser, "Sophie Dubois, accounting");
    s.account("NORDVAL", "lpetit", UserPrivUser, "Luc Petit, sales");
    s.account("NORDVAL", "kwalker", UserPrivUser, "Karen Walker, management");
    s.account("NORDVAL", "visitor", UserPrivGuest, "Visitors' account");
    s.account("NORDVAL", "svc_backup", UserPrivUser, "Backup service");
    s.account("NVLEGACY", "Administrator", UserPrivAdmin, "Built-in account for administering the computer/domain");
    s.account("NVLEGACY", "rbrown", UserPrivUser, "Robert Brown, laboratory");
    for (const char* pc : {"WS-XP02", "WS-2K01", "VISTA01"}) s.account(pc, "operator", UserPrivUser, "Shared operator account");

    s.logon("DC01", "NORDVAL\\Administrator");
    s.logon("DC01", "NORDVAL\\visitor");
    s.logon("FS01", "NORDVAL\\svc_backup");
    s.logon("WS-XP01", "NORDVAL\\sdubois");
    s.logon("WS-XP01", "WS-XP01\\Administrator");
    s.logon("WS-XP02", "WS-XP02\\operator");
    s.logon("WS-XP02", "NORDVAL\\lpetit");
    s.logon("WS-XP03", "WS-XP03\\Guest");
    s.logon("WS-2K01", "WS-2K01\\operator");
    s.logon("VISTA01", "NORDVAL\\kwalker");
    s.logon("VISTA01", "VISTA01\\Administrator");
    s.logon("VISTA01", "VISTA01\\operator");
    s.logon("VISTA01", "VISTA01\\operator");
    s.logon("VISTA02", "NORDVAL\\lpetit");
    s.logon("NTLEG-WS1", "NVLEGACY\\rbrown");
    s.logon(localName, "NORDVAL\\jmartin");
    s.logon(localName, localName + "\\Administrator");

    // Computer accounts the browse list does not show.
    if (s.ok) s.ok = s.direct().addComputerAccount("NORDVAL", "LAPTOP-07", "Sales laptop", UfWorkstationTrustAccount, error);
    if (s.ok) s.ok = s.direct().addComputerAccount("NORDVAL", "LAPTOP-09", "", UfWorkstationTrustAccount, error);
    if (s.ok) s.ok = s.direct().addComputerAccount("NORDVAL", "OLD-BDC", "Retired backup controller", UfServerTrustAccount, error);
    if (s.ok) s.ok = s.direct().addComputerAccount("NVLEGACY", "NTLEG-WS2", "", UfWorkstationTrustAccount, error);

    // A key kept read-only by the domain's policy.
    if (s.ok) s.ok = s.direct().setProtection("DC01", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies", kProtectReadOnly, error);

    // Boot menus: on C$ for the NT family before Vista, on D$ for WS-2K01.
    for (auto& e : entries) {
        if (e.os->major >= 6 || !e.record.reachable) continue;
        const bool onD = e.record.name == "WS-2K01";
        s.file(e.record.name, onD ? "D:\\BOOT.INI" : "C:\\BOOT.INI",
               bootIni(*e.os, onD ? "2" : "1", e.record.name == "FS01" || e.record.name == "WS-XP01"));
    }
    s.file("WS-XP04", "C:\\BOOT.INI", bootIni(kXp, "1", false));

    // The local computer's own roots.
    const std::string hkcu = "HKEY_CURRENT_USER\\";
    s.text(localName, hkcu + "Control Panel\\Desktop", "Wallpaper", "");
    s.text(localName, hkcu + "Control Panel\\Desktop", "ScreenSaveActive", "1");
    s.key(localName, hkcu + "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer");
    s.value(localName, hkcu + "Environment", "TEMP", reg::ExpandSz, sz("%USERPROFILE%\\Local Settings\\Temp"));
    s.text(localName, "HKEY_CLASSES_ROOT\\.txt", "", "txtfile");
    s.text(localName, "HKEY_CLASSES_ROOT\\txtfile", "", "Text Document");
    s.text(localName, "HKEY_CURRENT_CONFIG\\System\\CurrentControlSet\\Control\\Print\\Printers", "Default",
           "\\\\FS01\\Laser-2");
    s.flush();
    return s.ok && lab.setMeta("network", "demo", error);
}

}  // namespace

bool seedGeneratedNetwork(Lab& lab, int count, const std::string& localName, std::string* error,
                          const std::function<void(int made)>& progress) {
    if (count < 1) {
        if (error) *error = "the number of computers must be at least 1";
        return false;
    }
    // One transaction for the whole network: each change alone would be a transaction of its
    // own.
    LabDatabase::BulkWrite bulk(lab.db());
    if (!bulk.ok()) {
        if (error) *error = "the lab is busy";
        return false;
    }
    Seeder s{lab, error};
    if (!lab.addDomain("BENCH", error)) return false;
    for (int i = 0; i < count && s.ok; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, i == 0 ? "BENCH-DC" : "PC%04d", i);
        ComputerRecord c = machine(name, "BENCH", i == 0 ? kW2003 : kXp, i == 0 ? kPdc : kWks, "", 0, 0);
        c.address = "10.30." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        s.computer(c);
        seedMachine(s, name, i == 0 ? kW2003 : kXp, i, i == 0, false);
        if (progress && (i + 1) % kProgressStep == 0) progress(i + 1);
    }
    ComputerRecord local = machine(localName.c_str(), "BENCH", kXp, kWks, "Administration console", 0, 0);
    local.address = "10.31.0.1";
    local.isLocal = true;
    s.computer(local);
    seedMachine(s, localName, kXp, count, false, false);
    s.flush();
    if (!s.ok || !lab.setMeta("network", "generated", error)) return false;
    if (!bulk.commit()) {
        if (error) *error = "cannot write the lab";
        return false;
    }
    return true;
}

}  // namespace calimor::platform::lab
