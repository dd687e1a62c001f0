#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "platform/lab/lab.h"
#include "platform/platform.h"

namespace calimor::platform::lab {

class LabNetwork final : public NetworkManagement {
public:
    explicit LabNetwork(std::shared_ptr<Lab> lab) : lab_(std::move(lab)) {}
    int serverEnum(std::uint32_t level, std::uint32_t serverType, std::string_view domain,
                   std::vector<ServerInfo101>* entries) override;
    int serverGetInfo(std::string_view server, std::uint32_t level, ServerInfo101* info) override;
    int wkstaGetInfo(std::string_view server, std::uint32_t level, WkstaInfo102* info) override;
    int wkstaUserEnum(std::string_view server, std::uint32_t level, std::vector<WkstaUserInfo1>* entries) override;
    int userGetInfo(std::string_view server, std::string_view userName, std::uint32_t level, UserInfo1* info) override;
    int getDcName(std::string_view server, std::string_view domain, std::string* dcName) override;
    int queryDisplayInformation(std::string_view server, std::uint32_t level, std::uint32_t index,
                                std::uint32_t entriesRequested, std::uint32_t preferredMaxLength,
                                std::vector<NetDisplayMachine>* entries) override;

private:
    // Finds and reaches the computer: 0, or the error of the attempt.
    int reachComputer(Connection& c, std::string_view server, ComputerRecord* computer);
    std::shared_ptr<Lab> lab_;
};

class LabSecurity final : public Security {
public:
    explicit LabSecurity(std::shared_ptr<Lab> lab) : lab_(std::move(lab)) {}
    int lookupAccountName(std::string_view systemName, std::string_view accountName, std::uint8_t* sid,
                          std::uint32_t* sidSize, char* domain, std::uint32_t* domainSize, SidNameUse* use) override;

private:
    std::shared_ptr<Lab> lab_;
};

class LabShutdown final : public RemoteShutdown {
public:
    explicit LabShutdown(std::shared_ptr<Lab> lab) : lab_(std::move(lab)) {}
    int initiateSystemShutdown(std::string_view machine, std::string_view message, std::uint32_t timeoutSeconds,
                               bool forceAppsClosed, bool rebootAfterShutdown) override;
    int abortSystemShutdown(std::string_view machine) override;

private:
    std::shared_ptr<Lab> lab_;
};

// Files of the lab's computers ("\\PC1\C$\X", or "C:\X" on the local computer) and of this
// machine (any other path).
class LabFiles final : public Files {
public:
    explicit LabFiles(std::shared_ptr<Lab> lab) : lab_(std::move(lab)) {}
    int openForReading(std::string_view path, FileHandle* handle) override;
    int create(std::string_view path, std::uint32_t attributes, FileHandle* handle) override;
    int read(FileHandle handle, char* buffer, std::uint32_t size, std::uint32_t* bytesRead) override;
    int write(FileHandle handle, const char* data, std::uint32_t size, std::uint32_t* bytesWritten) override;
    int close(FileHandle handle) override;
    int copy(std::string_view from, std::string_view to, bool failIfExists) override;
    int remove(std::string_view path) override;
    int getAttributes(std::string_view path, std::uint32_t* attributes) override;
    int setAttributes(std::string_view path, std::uint32_t attributes) override;

    // Where a path leads: a lab computer's drive file, or this machine's file system.
    struct Target {
        bool inLab = false;
        std::int64_t computerId = 0;
        std::string labPath;    // "C:\BOOT.INI"
        std::string localPath;  // "/home/..."
    };

private:
    struct OpenFile {
        Target target;
        bool writing = false;
        std::uint32_t attributes = 0;
        std::string data;
        std::size_t position = 0;
    };
    int resolve(std::string_view path, Target* target);
    int load(const Target& target, std::string* data, std::uint32_t* attributes);
    int store(const Target& target, const std::string& data, std::uint32_t attributes);

    std::shared_ptr<Lab> lab_;
    std::mutex mutex_;
    std::map<FileHandle, std::shared_ptr<OpenFile>> open_;
    std::atomic<FileHandle> next_{0x100};
};

class LabDirectory final : public DirectorySearch {
public:
    explicit LabDirectory(std::shared_ptr<Lab> lab) : lab_(std::move(lab)) {}
    int open(std::string_view path, std::unique_ptr<DirectorySearchSession>* session) override;

private:
    std::shared_ptr<Lab> lab_;
};

class LabHost final : public Host {
public:
    explicit LabHost(std::shared_ptr<Lab> lab) : lab_(std::move(lab)) {}
    std::string computerName() override;
    std::string userProfileFolder() override { return defaultUserProfileFolder(); }

private:
    std::shared_ptr<Lab> lab_;
};

}  // namespace calimor::platform::lab
