#pragma once

// The Windows names, codes and flags the service interfaces speak. Values are the ones
// Microsoft documents for the Win32 API; only what the program uses is here.

#include <cstdint>

namespace calimor::platform {

// Win32 error codes (0 is success).
namespace err {
inline constexpr int Success = 0;
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int AccessDenied = 5;
inline constexpr int InvalidHandle = 6;
inline constexpr int NotEnoughMemory = 8;
inline constexpr int InvalidData = 13;
inline constexpr int SharingViolation = 32;
inline constexpr int BadNetPath = 53;
inline constexpr int BadNetName = 67;
inline constexpr int FileExists = 80;
inline constexpr int InvalidParameter = 87;
inline constexpr int InsufficientBuffer = 122;
inline constexpr int InvalidName = 123;
inline constexpr int InvalidLevel = 124;
inline constexpr int AlreadyExists = 183;
inline constexpr int MoreData = 234;
inline constexpr int NoMoreItems = 259;
inline constexpr int BadDbConfig = 1009;         // registry database corrupt
inline constexpr int BadKey = 1010;
inline constexpr int CantOpenKey = 1011;
inline constexpr int CantRead = 1012;
inline constexpr int CantWrite = 1013;
inline constexpr int RegistryIoFailed = 1016;
inline constexpr int NotRegistryFile = 1017;
inline constexpr int KeyDeleted = 1018;
inline constexpr int ChildMustBeVolatile = 1021;
inline constexpr int ShutdownInProgress = 1115;
inline constexpr int NoShutdownInProgress = 1116;
inline constexpr int NotFound = 1168;
inline constexpr int InternalError = 1359;
inline constexpr int SessionCredentialConflict = 1219;
inline constexpr int PrivilegeNotHeld = 1314;
inline constexpr int LogonFailure = 1326;
inline constexpr int NoneMapped = 1332;
inline constexpr int NoSuchDomain = 1355;
inline constexpr int Timeout = 1460;
inline constexpr int RpcServerUnavailable = 1722;
inline constexpr int RpcCallFailed = 1726;
inline constexpr int RpcCallFailedDne = 1727;
inline constexpr int NerrUserNotFound = 2221;
inline constexpr int NerrDcNotFound = 2453;
inline constexpr int NoBrowserServersFound = 6118;
inline constexpr int DsServerDown = 8250;
}  // namespace err

// Registry value types.
namespace reg {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t Sz = 1;
inline constexpr std::uint32_t ExpandSz = 2;
inline constexpr std::uint32_t Binary = 3;
inline constexpr std::uint32_t Dword = 4;
inline constexpr std::uint32_t DwordBigEndian = 5;
inline constexpr std::uint32_t Link = 6;
inline constexpr std::uint32_t MultiSz = 7;
inline constexpr std::uint32_t ResourceList = 8;
inline constexpr std::uint32_t FullResourceDescriptor = 9;
inline constexpr std::uint32_t ResourceRequirementsList = 10;
inline constexpr std::uint32_t Qword = 11;

// Access rights of a key handle.
inline constexpr std::uint32_t KeyQueryValue = 0x0001;
inline constexpr std::uint32_t KeySetValue = 0x0002;
inline constexpr std::uint32_t KeyCreateSubKey = 0x0004;
inline constexpr std::uint32_t KeyEnumerateSubKeys = 0x0008;
inline constexpr std::uint32_t KeyNotify = 0x0010;
inline constexpr std::uint32_t KeyCreateLink = 0x0020;
inline constexpr std::uint32_t Delete = 0x00010000;
inline constexpr std::uint32_t ReadControl = 0x00020000;
inline constexpr std::uint32_t WriteDac = 0x00040000;
inline constexpr std::uint32_t WriteOwner = 0x00080000;
inline constexpr std::uint32_t MaximumAllowed = 0x02000000;
inline constexpr std::uint32_t KeyRead = 0x00020019;
inline constexpr std::uint32_t KeyWrite = 0x00020006;
inline constexpr std::uint32_t KeyAllAccess = 0x000F003F;
// Rights that change a key or what is below it.
inline constexpr std::uint32_t WritingRights =
    KeySetValue | KeyCreateSubKey | KeyCreateLink | Delete | WriteDac | WriteOwner;

// Options of key creation.
inline constexpr std::uint32_t OptionNonVolatile = 0x0;
inline constexpr std::uint32_t OptionVolatile = 0x1;
inline constexpr std::uint32_t OptionBackupRestore = 0x4;
// Dispositions reported by key creation.
inline constexpr std::uint32_t CreatedNewKey = 1;
inline constexpr std::uint32_t OpenedExistingKey = 2;
// Flags of branch restore.
inline constexpr std::uint32_t WholeHiveVolatile = 0x1;
inline constexpr std::uint32_t ForceRestore = 0x8;
}  // namespace reg

// Key handles. The predefined roots have their Win32 values and stand for the roots of the
// local computer; other handles are given out by the registry service.
using HKey = std::uint64_t;
inline constexpr HKey HKeyNone = 0;
inline constexpr HKey HKeyClassesRoot = 0x80000000u;
inline constexpr HKey HKeyCurrentUser = 0x80000001u;
inline constexpr HKey HKeyLocalMachine = 0x80000002u;
inline constexpr HKey HKeyUsers = 0x80000003u;
inline constexpr HKey HKeyCurrentConfig = 0x80000005u;

inline constexpr bool isPredefinedKey(HKey key) {
    return key == HKeyClassesRoot || key == HKeyCurrentUser || key == HKeyLocalMachine ||
           key == HKeyUsers || key == HKeyCurrentConfig;
}
// The root name ("HKEY_LOCAL_MACHINE" ...) of a predefined key; empty for any other.
const char* predefinedKeyName(HKey key);

// Server type flags of the network management service.
namespace sv {
inline constexpr std::uint32_t Workstation = 0x1;
inline constexpr std::uint32_t Server = 0x2;
inline constexpr std::uint32_t SqlServer = 0x4;
inline constexpr std::uint32_t DomainCtrl = 0x8;
inline constexpr std::uint32_t DomainBakCtrl = 0x10;
inline constexpr std::uint32_t TimeSource = 0x20;
inline constexpr std::uint32_t PrintQServer = 0x200;
inline constexpr std::uint32_t ServerUnix = 0x800;  // a Unix server (Samba sets it)
inline constexpr std::uint32_t Nt = 0x1000;
inline constexpr std::uint32_t ServerNt = 0x8000;
inline constexpr std::uint32_t PotentialBrowser = 0x10000;
inline constexpr std::uint32_t BackupBrowser = 0x20000;
inline constexpr std::uint32_t MasterBrowser = 0x40000;
inline constexpr std::uint32_t DomainMaster = 0x80000;
inline constexpr std::uint32_t Windows = 0x400000;  // Windows 95, 98 or Me
inline constexpr std::uint32_t DomainEnum = 0x80000000u;
inline constexpr std::uint32_t All = 0xFFFFFFFFu;
}  // namespace sv

// Platform identifiers of server information.
inline constexpr std::uint32_t PlatformIdNt = 500;

// Privilege levels of user information level 1.
inline constexpr std::uint32_t UserPrivGuest = 0;
inline constexpr std::uint32_t UserPrivUser = 1;
inline constexpr std::uint32_t UserPrivAdmin = 2;

// Account flags of user and display information.
inline constexpr std::uint32_t UfAccountDisable = 0x0002;
inline constexpr std::uint32_t UfNormalAccount = 0x0200;
inline constexpr std::uint32_t UfWorkstationTrustAccount = 0x1000;
inline constexpr std::uint32_t UfServerTrustAccount = 0x2000;

// File attributes.
namespace fa {
inline constexpr std::uint32_t ReadOnly = 0x1;
inline constexpr std::uint32_t Hidden = 0x2;
inline constexpr std::uint32_t System = 0x4;
inline constexpr std::uint32_t Directory = 0x10;
inline constexpr std::uint32_t Archive = 0x20;
inline constexpr std::uint32_t Normal = 0x80;
inline constexpr std::uint32_t Invalid = 0xFFFFFFFFu;
}  // namespace fa

// Preferred maximum length meaning "as much as there is".
inline constexpr std::uint32_t MaxPreferredLength = 0xFFFFFFFFu;

}  // namespace calimor::platform
