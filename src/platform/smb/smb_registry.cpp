#include "platform/smb/smb_registry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/smb/winreg.h"
#include "platform/wide_text.h"

namespace calimor::platform::smb {

namespace {

// "No mapping for the Unicode character exists in the target multi-byte code page."
constexpr int kNoUnicodeTranslation = 1113;
// Windows' limits, in UTF-16 characters without the null.
constexpr std::int64_t kMaxKeyNameLength = 255;
constexpr std::int64_t kMaxValueNameLength = 16383;
// Buffers offered to the server: a key name of the longest Windows allows, then the largest
// the protocol carries; value data start small and grow to the size the server reports.
constexpr std::uint16_t kKeyNameBuffer = 2 * (kMaxKeyNameLength + 1);
constexpr std::uint16_t kLargestBuffer = 0xFFFE;
constexpr std::int64_t kFirstDataBuffer = 1024;
// A value that keeps growing between the calls is asked for at most this often.
constexpr int kDataAttempts = 4;

std::string_view bareMachine(std::string_view machine) {
    while (!machine.empty() && machine.front() == '\\') machine.remove_prefix(1);
    return machine;
}

// UTF-16 characters of a UTF-8 text; -1 when it is no UTF-8.
std::int64_t wideLength(std::string_view text) {
    std::string wide;
    if (!utf8ToUtf16le(text, &wide)) return -1;
    return std::int64_t(wide.size() / 2);
}

// A key path as the server wants it: its names joined by single backslashes, none empty.
// `longest` is the length of its longest name (-1 when the path is no UTF-8).
std::string normalPath(std::string_view path, std::int64_t* longest) {
    std::string out;
    *longest = 0;
    while (!path.empty()) {
        const auto slash = path.find('\\');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty()) {
            const std::int64_t length = wideLength(part);
            if (length < 0 || *longest < 0) *longest = -1;
            else *longest = std::max(*longest, length);
            if (!out.empty()) out += '\\';
            out += part;
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return out;
}

// Asks for a value with a buffer that grows to the size the server says it needs, or, when
// it does not say, to what `guess` makes of the buffer that was too small.
int fetchValue(const std::function<int(std::int64_t, winreg::ValueData*)>& ask,
               const std::function<std::int64_t(std::int64_t)>& guess, winreg::ValueData* value) {
    std::int64_t offered = kFirstDataBuffer;
    for (int attempt = 1;; ++attempt) {
        const int status = ask(offered, value);
        if (status != err::MoreData || attempt == kDataAttempts) return status;
        offered = value->size > offered ? std::int64_t(value->size) : guess(offered);
    }
}

// Hands a value to the caller under the rules of RegQueryValueEx, string data as UTF-8.
int deliver(const winreg::ValueData& value, std::uint32_t* type, std::uint8_t* data, std::uint32_t* dataSize) {
    std::string bytes(value.data.begin(), value.data.end());
    if (isRegistryStringType(value.type)) {
        // As RegQueryValueExA: every whole UTF-16 character, nulls included, is converted.
        std::string narrow;
        if (!utf16leToUtf8(std::string_view(bytes).substr(0, bytes.size() / 2 * 2), &narrow))
            return kNoUnicodeTranslation;
        bytes = std::move(narrow);
    }
    if (type) *type = value.type;
    if (!dataSize) return err::Success;
    const auto size = std::uint32_t(bytes.size());
    if (data && *dataSize < size) {
        *dataSize = size;
        return err::MoreData;
    }
    if (data && size) std::memcpy(data, bytes.data(), size);
    *dataSize = size;
    return err::Success;
}

// Hands a name to the caller under the rules of RegEnumKeyEx.
int deliverName(const std::string& text, char* name, std::uint32_t* nameSize) {
    if (text.size() + 1 > *nameSize) return err::MoreData;
    std::memcpy(name, text.c_str(), text.size() + 1);
    *nameSize = std::uint32_t(text.size());
    return err::Success;
}

}  // namespace

std::size_t SmbRegistry::openHandles() const {
    std::lock_guard lock(mutex_);
    return handles_.size();
}

HKey SmbRegistry::remember(OpenKey open) {
    std::lock_guard lock(mutex_);
    const HKey handle = next_;
    next_ += 4;
    handles_.emplace(handle, std::move(open));
    return handle;
}

int SmbRegistry::find(HKey key, OpenKey* out) const {
    // The predefined keys are this computer's, which has no registry service.
    if (isPredefinedKey(key)) return err::RpcServerUnavailable;
    std::lock_guard lock(mutex_);
    auto it = handles_.find(key);
    if (it == handles_.end()) return err::InvalidHandle;
    *out = it->second;
    return err::Success;
}

int SmbRegistry::connectRegistry(std::string_view machine, HKey root, HKey* result) {
    if (!result) return err::InvalidParameter;
    *result = HKeyNone;
    if (!isPredefinedKey(root)) return err::InvalidHandle;
    const std::string_view computer = bareMachine(machine);
    // This computer runs no registry service of Windows.
    if (computer.empty()) return err::RpcServerUnavailable;
    int error = err::BadNetPath;
    std::shared_ptr<void> session = pipes_.keepOpenForCalls(computer, &error);
    if (!session) return error ? error : err::BadNetPath;
    // The remote registry service offers these two roots only.
    if (root != HKeyLocalMachine && root != HKeyUsers) return err::InvalidHandle;
    winreg::Client client(pipes_, computer, session);
    PolicyHandle handle;
    const std::uint16_t opnum = root == HKeyLocalMachine ? winreg::op::OpenLocalMachine : winreg::op::OpenUsers;
    if (int rc = client.keptRoot(opnum, reg::MaximumAllowed, &handle); rc != err::Success) return rc;
    *result = remember({std::string(computer), handle, std::move(session), true});
    return err::Success;
}

int SmbRegistry::open(HKey key, std::string_view subKey, const std::string_view* className, std::uint32_t options,
                      std::uint32_t access, HKey* result, std::uint32_t* disposition) {
    if (!result) return err::InvalidParameter;
    *result = HKeyNone;
    std::int64_t longest = 0;
    const std::string path = normalPath(subKey, &longest);
    if (longest < 0) return err::InvalidParameter;
    // A name longer than Windows allows cannot be created, so it is not there to open.
    if (longest > kMaxKeyNameLength) return className ? err::InvalidParameter : err::FileNotFound;
    OpenKey from;
    if (int rc = find(key, &from); rc != err::Success) return rc;
    winreg::Client client(pipes_, from.computer, from.session);
    PolicyHandle handle;
    std::uint32_t taken = reg::OpenedExistingKey;
    // Creating "" opens the key itself again, as RegCreateKeyEx does.
    const int rc = className && !path.empty()
                       ? client.createKey(from.handle, path, *className, options, access, &handle, &taken)
                       : client.openKey(from.handle, path, 0, access, &handle);
    if (rc != err::Success) return rc;
    if (disposition) *disposition = taken;
    *result = remember({from.computer, handle, from.session});
    return err::Success;
}

int SmbRegistry::openKey(HKey key, std::string_view subKey, std::uint32_t access, HKey* result) {
    return open(key, subKey, nullptr, 0, access, result, nullptr);
}

int SmbRegistry::createKey(HKey key, std::string_view subKey, std::string_view className, std::uint32_t options,
                           std::uint32_t access, HKey* result, std::uint32_t* disposition) {
    return open(key, subKey, &className, options, access, result, disposition);
}

int SmbRegistry::queryValue(HKey key, std::string_view valueName, std::uint32_t* type, std::uint8_t* data,
                            std::uint32_t* dataSize) {
    if (data && !dataSize) return err::InvalidParameter;
    const std::int64_t length = wideLength(valueName);
    if (length < 0) return err::InvalidParameter;
    if (length > kMaxValueNameLength) return err::FileNotFound;
    OpenKey open;
    if (int rc = find(key, &open); rc != err::Success) return rc;
    winreg::Client client(pipes_, open.computer, open.session);
    winreg::ValueData value;
    const int rc = fetchValue(
        [&](std::int64_t offered, winreg::ValueData* out) {
            return client.queryValue(open.handle, valueName, offered, out);
        },
        [](std::int64_t offered) { return offered; }, &value);
    if (rc != err::Success) return rc;
    return deliver(value, type, data, dataSize);
}

int SmbRegistry::setValue(HKey key, std::string_view valueName, std::uint32_t type, const std::uint8_t* data,
                          std::uint32_t dataSize) {
    if (!data && dataSize) return err::InvalidParameter;
    const std::int64_t length = wideLength(valueName);
    if (length < 0 || length > kMaxValueNameLength) return err::InvalidParameter;
    OpenKey open;
    if (int rc = find(key, &open); rc != err::Success) return rc;
    std::string bytes(reinterpret_cast<const char*>(data), data ? dataSize : 0);
    if (isRegistryStringType(type)) {
        std::string wide;
        if (!utf8ToUtf16le(bytes, &wide)) return err::InvalidParameter;
        bytes = std::move(wide);
    }
    if (bytes.size() > winreg::kMaxDataSize) return err::InvalidParameter;
    winreg::Client client(pipes_, open.computer, open.session);
    return client.setValue(open.handle, valueName, type, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                           std::uint32_t(bytes.size()));
}

int SmbRegistry::deleteValue(HKey key, std::string_view valueName) {
    const std::int64_t length = wideLength(valueName);
    if (length < 0) return err::InvalidParameter;
    if (length > kMaxValueNameLength) return err::FileNotFound;
    OpenKey open;
    if (int rc = find(key, &open); rc != err::Success) return rc;
    return winreg::Client(pipes_, open.computer, open.session).deleteValue(open.handle, valueName);
}

int SmbRegistry::deleteKey(HKey key, std::string_view subKey) {
    std::int64_t longest = 0;
    const std::string path = normalPath(subKey, &longest);
    if (longest < 0) return err::InvalidParameter;
    if (longest > kMaxKeyNameLength) return err::FileNotFound;
    OpenKey open;
    if (int rc = find(key, &open); rc != err::Success) return rc;
    return winreg::Client(pipes_, open.computer, open.session).deleteKey(open.handle, path);
}

int SmbRegistry::enumKey(HKey key, std::uint32_t index, char* name, std::uint32_t* nameSize,
                         std::int64_t* lastWriteTime) {
    if (!name || !nameSize) return err::InvalidParameter;
    if (index >= kMostEnumerated) return err::MoreData;
    OpenKey open;
    if (int rc = find(key, &open); rc != err::Success) return rc;
    winreg::Client client(pipes_, open.computer, open.session);
    std::string text;
    std::int64_t time = 0;
    // The longest name Windows allows and no class first; the largest buffers when the
    // server wants more.
    int rc = client.enumKey(open.handle, index, kKeyNameBuffer, 0, &text, &time);
    if (rc == err::MoreData) rc = client.enumKey(open.handle, index, kLargestBuffer, kLargestBuffer, &text, &time);
    if (rc != err::Success) return rc;
    if (int done = deliverName(text, name, nameSize); done != err::Success) return done;
    if (lastWriteTime) *lastWriteTime = time;
    return err::Success;
}

int SmbRegistry::enumValue(HKey key, std::uint32_t index, char* name, std::uint32_t* nameSize, std::uint32_t* type,
                           std::uint8_t* data, std::uint32_t* dataSize) {
    if (!name || !nameSize || (data && !dataSize)) return err::InvalidParameter;
    if (index >= kMostEnumerated) return err::MoreData;
    OpenKey open;
    if (int rc = find(key, &open); rc != err::Success) return rc;
    winreg::Client client(pipes_, open.computer, open.session);
    std::string text;
    winreg::ValueData value;
    const int rc = fetchValue(
        [&](std::int64_t offered, winreg::ValueData* out) {
            return client.enumValue(open.handle, index, kLargestBuffer, offered, &text, out);
        },
        [&](std::int64_t offered) {
            // The key's largest value, or twice the buffer when that is no more.
            winreg::KeyInfo info;
            const std::int64_t largest =
                client.queryInfoKey(open.handle, &info) == err::Success ? info.counts.maxValueLength : 0;
            return std::min<std::int64_t>(std::max(largest, 2 * offered), winreg::kMaxDataSize);
        },
        &value);
    if (rc != err::Success) return rc;
    if (int done = deliverName(text, name, nameSize); done != err::Success) return done;
    return deliver(value, type, data, dataSize);
}

int SmbRegistry::queryInfoKey(HKey key, RegKeyInfo* info) {
    if (!info) return err::InvalidParameter;
    OpenKey open;
    if (int rc = find(key, &open); rc != err::Success) return rc;
    winreg::KeyInfo got;
    if (int rc = winreg::Client(pipes_, open.computer, open.session).queryInfoKey(open.handle, &got); rc != err::Success)
        return rc;
    *info = got.counts;
    return err::Success;
}

int SmbRegistry::saveKey(HKey key, std::string_view fileName) {
    if (fileName.empty()) return err::InvalidParameter;
    OpenKey open;
    if (int rc = find(key, &open); rc != err::Success) return rc;
    return winreg::Client(pipes_, open.computer, open.session).saveKey(open.handle, fileName);
}

int SmbRegistry::restoreKey(HKey key, std::string_view fileName, std::uint32_t flags) {
    if (fileName.empty()) return err::InvalidParameter;
    OpenKey open;
    if (int rc = find(key, &open); rc != err::Success) return rc;
    return winreg::Client(pipes_, open.computer, open.session).restoreKey(open.handle, fileName, flags);
}

int SmbRegistry::closeKey(HKey key) {
    if (isPredefinedKey(key)) return err::Success;
    OpenKey open;
    {
        std::lock_guard lock(mutex_);
        auto it = handles_.find(key);
        if (it == handles_.end()) return err::InvalidHandle;
        open = std::move(it->second);
        handles_.erase(it);
    }
    if (open.keptRoot) return err::Success;
    return winreg::Client(pipes_, open.computer, open.session).closeKey(open.handle);
}

}  // namespace calimor::platform::smb
