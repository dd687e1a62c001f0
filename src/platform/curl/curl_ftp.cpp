#include "platform/curl/curl_ftp.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace calimor::platform {

namespace {

constexpr int kWriteFault = 29;  // ERROR_WRITE_FAULT: the local file could not be written
constexpr int kFileExists = 80;

constexpr std::uint32_t kDefaultConnectMs = 10000;
constexpr std::uint32_t kDefaultReceiveMs = 30000;

void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int errorOf(CURLcode code) {
    switch (code) {
    case CURLE_OK: return 0;
    case CURLE_COULDNT_RESOLVE_HOST: return inet::NameNotResolved;
    case CURLE_COULDNT_CONNECT: return inet::CannotConnect;
    case CURLE_OPERATION_TIMEDOUT: return inet::Timeout;
    case CURLE_LOGIN_DENIED: return inet::LoginFailure;
    case CURLE_URL_MALFORMAT: return inet::InvalidUrl;
    case CURLE_WRITE_ERROR: return kWriteFault;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return inet::FtpDropped;
    case CURLE_SEND_ERROR: return inet::ConnectionAborted;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_WEIRD_SERVER_REPLY: return inet::ExtendedError;
    default: return inet::InternalError;
    }
}

// A host name, an IPv4 address or a bracket-less IPv6 address; nothing that could carry a
// user, a path or a second host into the address.
bool plainHost(std::string_view server) {
    if (server.empty() || server.size() > 253) return false;
    for (char c : server) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '-' || c == ':';
        if (!ok) return false;
    }
    return true;
}

// A path of the server as the escaped path of an address: every part escaped, "/" kept.
// Control characters (which would end an FTP command) are refused.
bool escapePath(CURL* easy, std::string_view path, std::string* out) {
    out->clear();
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        const std::string_view part = path.substr(start, slash - start);
        for (char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
        if (!part.empty()) {
            char* escaped = curl_easy_escape(easy, part.data(), int(part.size()));
            if (!escaped) return false;
            *out += escaped;
            curl_free(escaped);
        }
        if (slash < path.size()) *out += '/';
        start = slash + 1;
    }
    return true;
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

std::size_t toFile(char* data, std::size_t size, std::size_t count, void* fd) {
    const std::size_t total = size * count;
    std::size_t done = 0;
    while (done < total) {
        const ssize_t n = ::write(*static_cast<int*>(fd), data + done, total - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;  // curl answers CURLE_WRITE_ERROR
        done += std::size_t(n);
    }
    return total;
}

// Each entry of a wildcard listing is noted and skipped (nothing is downloaded).
long noteEntry(const void* info, void* entries, int) {
    const auto* file = static_cast<const curl_fileinfo*>(info);
    FtpFindData data;
    data.fileName = file->filename ? file->filename : "";
    const auto size = (file->flags & CURLFINFOFLAG_KNOWN_SIZE) ? std::uint64_t(file->size) : 0;
    data.fileSizeLow = std::uint32_t(size & 0xffffffffu);
    data.fileSizeHigh = std::uint32_t(size >> 32);
    data.attributes = file->filetype == CURLFILETYPE_DIRECTORY ? ftpattr::Directory : ftpattr::Normal;
    if (!data.fileName.empty() && data.fileName != "." && data.fileName != "..")
        static_cast<std::vector<FtpFindData>*>(entries)->push_back(std::move(data));
    return CURL_CHUNK_BGN_FUNC_SKIP;
}

}  // namespace

struct CurlFtp::Object {
    enum Kind { Internet, Connection, Search } kind;
    explicit Object(Kind k) : kind(k) {}
    ~Object() {
        if (easy) curl_easy_cleanup(easy);
    }

    std::mutex mutex;  // one call at a time on a connection
    std::string agent;
    std::uint32_t connectMs = kDefaultConnectMs;
    std::uint32_t receiveMs = kDefaultReceiveMs;
    // Connection
    CURL* easy = nullptr;
    std::string base;  // "ftp://host:port"
    std::string credentials;
    // Search
    std::vector<FtpFindData> entries;
    std::size_t nextEntry = 0;

    // The options every call of a connection starts from.
    void prepare(const std::string& url) {
        curl_easy_reset(easy);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
        curl_easy_setopt(easy, CURLOPT_USERPWD, credentials.c_str());
        curl_easy_setopt(easy, CURLOPT_FTP_SKIP_PASV_IP, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(connectMs));
        // A reply, or the next bytes of a listing or a file, awaited at most this long.
        const long seconds = std::max<long>(1, long((receiveMs + 999) / 1000));
        curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
    }
};

CurlFtp::CurlFtp() { initialiseCurl(); }
CurlFtp::~CurlFtp() = default;

std::shared_ptr<CurlFtp::Object> CurlFtp::find(InternetHandle handle) const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second;
}

InternetHandle CurlFtp::add(std::shared_ptr<Object> object) {
    std::lock_guard lock(mutex_);
    const InternetHandle handle = next_++;
    objects_.emplace(handle, std::move(object));
    return handle;
}

int CurlFtp::open(std::string_view agent, InternetHandle* internet) {
    *internet = InvalidInternetHandle;
    auto object = std::make_shared<Object>(Object::Internet);
    object->agent = std::string(agent);
    *internet = add(std::move(object));
    return 0;
}

int CurlFtp::setTimeout(InternetHandle handle, int option, std::uint32_t milliseconds) {
    auto object = find(handle);
    if (!object || object->kind == Object::Search) return 6;  // ERROR_INVALID_HANDLE
    std::lock_guard lock(object->mutex);
    if (option == inet::ConnectTimeoutOption)
        object->connectMs = milliseconds;
    else if (option == inet::ReceiveTimeoutOption)
        object->receiveMs = milliseconds;
    else
        return 87;  // ERROR_INVALID_PARAMETER
    return 0;
}

int CurlFtp::connect(InternetHandle internet, std::string_view server, int port, std::string_view user,
                     std::string_view password, InternetHandle* connection) {
    *connection = InvalidInternetHandle;
    auto session = find(internet);
    if (!session || session->kind != Object::Internet) return inet::IncorrectHandleType;
    if (!plainHost(server) || port <= 0 || port > 65535) return inet::InvalidUrl;
    auto object = std::make_shared<Object>(Object::Connection);
    {
        std::lock_guard lock(session->mutex);
        object->agent = session->agent;
        object->connectMs = session->connectMs;
        object->receiveMs = session->receiveMs;
    }
    object->easy = curl_easy_init();
    if (!object->easy) return inet::InternalError;
    const std::string host(server);
    const bool v6 = host.find(':') != std::string::npos;
    object->base = "ftp://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
    object->credentials = std::string(user) + ":" + std::string(password);
    // Reaching the server and logging on, with nothing transferred; the control connection
    // stays open for the calls that follow.
    object->prepare(object->base + "/");
    curl_easy_setopt(object->easy, CURLOPT_NOBODY, 1L);
    const int error = errorOf(curl_easy_perform(object->easy));
    if (error) return error;
    *connection = add(std::move(object));
    return 0;
}

int CurlFtp::findFirstFile(InternetHandle connection, std::string_view searchPath, FtpFindData* data,
                           InternetHandle* search) {
    *search = InvalidInternetHandle;
    auto object = find(connection);
    if (!object || object->kind != Object::Connection) return inet::IncorrectHandleType;
    auto result = std::make_shared<Object>(Object::Search);
    {
        std::lock_guard lock(object->mutex);
        std::string path;
        if (!escapePath(object->easy, searchPath, &path)) return inet::InvalidUrl;
        if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
        if (path.back() != '/') path += '/';
        object->prepare(object->base + path + "*");
        curl_easy_setopt(object->easy, CURLOPT_WILDCARDMATCH, 1L);
        curl_easy_setopt(object->easy, CURLOPT_CHUNK_BGN_FUNCTION, &noteEntry);
        curl_easy_setopt(object->easy, CURLOPT_CHUNK_DATA, &result->entries);
        const CURLcode code = curl_easy_perform(object->easy);
        // An empty folder matches nothing.
        if (code == CURLE_REMOTE_FILE_NOT_FOUND && result->entries.empty()) return inet::NoMoreFiles;
        if (code != CURLE_OK) return errorOf(code);
    }
    if (result->entries.empty()) return inet::NoMoreFiles;
    *data = result->entries[0];
    result->nextEntry = 1;
    *search = add(std::move(result));
    return 0;
}

int CurlFtp::findNextFile(InternetHandle search, FtpFindData* data) {
    auto object = find(search);
    if (!object || object->kind != Object::Search) return inet::IncorrectHandleType;
    std::lock_guard lock(object->mutex);
    if (object->nextEntry >= object->entries.size()) return inet::NoMoreFiles;
    *data = object->entries[object->nextEntry++];
    return 0;
}

int CurlFtp::getFile(InternetHandle connection, std::string_view remotePath, std::string_view localPath,
                     bool failIfExists) {
    auto object = find(connection);
    if (!object || object->kind != Object::Connection) return inet::IncorrectHandleType;
    std::lock_guard lock(object->mutex);
    std::string path;
    if (!escapePath(object->easy, remotePath, &path) || path.empty() || path.back() == '/')
        return inet::InvalidUrl;
    if (path.front() != '/') path.insert(path.begin(), '/');
    const std::string local(localPath);
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    int fd = ::open(local.c_str(), flags, 0644);
    if (fd < 0) return errno == EEXIST ? kFileExists : (errno == ENOENT ? 3 : 5);
    object->prepare(object->base + path);
    curl_easy_setopt(object->easy, CURLOPT_WRITEFUNCTION, &toFile);
    curl_easy_setopt(object->easy, CURLOPT_WRITEDATA, &fd);
    const int error = errorOf(curl_easy_perform(object->easy));
    const bool closed = ::close(fd) == 0;
    if (error) return error;
    return closed ? 0 : kWriteFault;
}

int CurlFtp::closeHandle(InternetHandle handle) {
    std::shared_ptr<Object> object;
    {
        std::lock_guard lock(mutex_);
        auto it = objects_.find(handle);
        if (it == objects_.end()) return 6;  // ERROR_INVALID_HANDLE
        object = std::move(it->second);
        objects_.erase(it);
    }
    // The curl handle goes with the last call that still uses it.
    return 0;
}

}  // namespace calimor::platform
