#include "platform/lab/lab_database.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace calimor::platform::lab {

namespace {

// How long a writer waits for the lab while another writes.
constexpr std::chrono::milliseconds kBusyTimeout{30000};

// The page cache of a bulk write: up to 1 GiB, taken only as the lab grows; and the pages an
// operation inside it would restore when it fails are kept in memory, not in a file of their
// own.
constexpr const char* kBulkPragmas = "PRAGMA cache_size=-1048576; PRAGMA temp_store=MEMORY";

// Key names are compared without regard to ASCII case (COLLATE NOCASE) and kept as given.
// A root key has the negated computer id as its parent, so names are unique per parent.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS domains(
    id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE, sid TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS computers(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    address TEXT NOT NULL DEFAULT '',
    domain TEXT NOT NULL COLLATE NOCASE,
    platform_id INTEGER NOT NULL DEFAULT 500,
    version_major INTEGER NOT NULL DEFAULT 5,
    version_minor INTEGER NOT NULL DEFAULT 1,
    server_type INTEGER NOT NULL DEFAULT 4099,
    comment TEXT NOT NULL DEFAULT '',
    reachable INTEGER NOT NULL DEFAULT 1,
    remote_registry INTEGER NOT NULL DEFAULT 1,
    latency_ms INTEGER NOT NULL DEFAULT 0,
    is_local INTEGER NOT NULL DEFAULT 0,
    browsed INTEGER NOT NULL DEFAULT 1,
    sid TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS accounts(
    id INTEGER PRIMARY KEY,
    domain TEXT NOT NULL COLLATE NOCASE,
    name TEXT NOT NULL COLLATE NOCASE,
    sid TEXT NOT NULL,
    privilege INTEGER NOT NULL DEFAULT 1,
    flags INTEGER NOT NULL DEFAULT 512,
    comment TEXT NOT NULL DEFAULT '',
    UNIQUE(domain, name));
CREATE TABLE IF NOT EXISTS sessions(
    id INTEGER PRIMARY KEY,
    computer_id INTEGER NOT NULL REFERENCES computers(id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    logon_server TEXT NOT NULL DEFAULT '',
    other_domains TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY,
    computer_id INTEGER NOT NULL,
    parent_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    class TEXT NOT NULL DEFAULT '',
    last_write INTEGER NOT NULL DEFAULT 0,
    protection INTEGER NOT NULL DEFAULT 0,
    volatile INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX IF NOT EXISTS keys_by_parent ON keys(parent_id, name COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS keys_by_computer ON keys(computer_id);
CREATE TABLE IF NOT EXISTS reg_values(
    id INTEGER PRIMARY KEY,
    key_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS values_by_key ON reg_values(key_id, name COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS files(
    id INTEGER PRIMARY KEY,
    computer_id INTEGER NOT NULL REFERENCES computers(id) ON DELETE CASCADE,
    path TEXT NOT NULL,
    data BLOB NOT NULL,
    attributes INTEGER NOT NULL DEFAULT 32,
    last_write INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX IF NOT EXISTS files_by_path ON files(computer_id, path COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS computer_accounts(
    id INTEGER PRIMARY KEY,
    domain TEXT NOT NULL COLLATE NOCASE,
    name TEXT NOT NULL COLLATE NOCASE,
    description TEXT NOT NULL DEFAULT '',
    account_control INTEGER NOT NULL DEFAULT 4096,
    UNIQUE(domain, name));
CREATE TABLE IF NOT EXISTS shutdowns(
    id INTEGER PRIMARY KEY,
    computer TEXT NOT NULL,
    requested_at INTEGER NOT NULL,
    message TEXT NOT NULL,
    delay_s INTEGER NOT NULL,
    force INTEGER NOT NULL,
    reboot INTEGER NOT NULL,
    aborted_at INTEGER);
)SQL";

}  // namespace

std::int64_t fileTimeNow() {
    using namespace std::chrono;
    auto since1970 = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return since1970 * 10 + 116444736000000000LL;
}

Statement::~Statement() {
    if (stmt_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindBlob(int index, std::string_view bytes) {
    if (stmt_) sqlite3_bind_blob(stmt_, index, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (stmt_) sqlite3_bind_null(stmt_, index);
    return *this;
}

bool Statement::step(bool* failed) {
    if (failed) *failed = false;
    if (!stmt_) {
        if (failed) *failed = true;
        return false;
    }
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE && failed) *failed = true;
    return false;
}

bool Statement::run() {
    if (!stmt_) return false;
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE;
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::text(int column) const {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, std::size_t(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::string Statement::blob(int column) const {
    auto p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return p ? std::string(p, std::size_t(sqlite3_column_bytes(stmt_, column))) : std::string();
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Connection::~Connection() {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

Statement Connection::prepare(const char* sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        // A statement of the same text used just before may still be finishing its scope.
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return Statement(it->second);
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        return Statement(nullptr);
    cache_.emplace(sql, stmt);
    return Statement(stmt);
}

bool Connection::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
std::int64_t Connection::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int Connection::changes() const { return sqlite3_changes(db_); }
std::string Connection::lastError() const { return sqlite3_errmsg(db_); }

bool WriterTurn::take(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (taken_ && holder_ == std::this_thread::get_id()) return false;
    if (!free_.wait_for(lock, timeout, [this] { return !taken_; })) return false;
    taken_ = true;
    holder_ = std::this_thread::get_id();
    return true;
}

void WriterTurn::give() {
    {
        std::lock_guard lock(mutex_);
        taken_ = false;
        holder_ = {};
    }
    free_.notify_one();
}

Transaction::Transaction(Connection& c) : c_(c) {
    nested_ = sqlite3_get_autocommit(c_.handle()) == 0;
    if (!nested_ && c_.turn()) turn_ = c_.turn()->take(kBusyTimeout);
    ok_ = c_.exec(nested_ ? "SAVEPOINT operation" : "BEGIN IMMEDIATE");
    if (!ok_) giveTurn();
}

Transaction::~Transaction() {
    if (ok_ && !done_) c_.exec(nested_ ? "ROLLBACK TO operation; RELEASE operation" : "ROLLBACK");
    giveTurn();
}

void Transaction::giveTurn() {
    if (turn_) c_.turn()->give();
    turn_ = false;
}

bool Transaction::commit() {
    if (!ok_ || done_) return false;
    done_ = true;
    const bool kept = c_.exec(nested_ ? "RELEASE operation" : "COMMIT");
    if (!kept) c_.exec(nested_ ? "ROLLBACK TO operation; RELEASE operation" : "ROLLBACK");
    giveTurn();
    return kept;
}

std::shared_ptr<LabDatabase> LabDatabase::open(const std::string& path, bool create, std::string* error) {
    struct stat st;
    if (!create && ::stat(path.c_str(), &st) != 0) {
        if (error) *error = "no lab at " + path;
        return nullptr;
    }
    std::shared_ptr<LabDatabase> db(new LabDatabase(path));
    std::string why;
    auto first = db->openConnection(&why);
    if (!first) {
        if (error) *error = why;
        return nullptr;
    }
    if (!first->exec("PRAGMA journal_mode=WAL") || !first->exec(kSchema)) {
        if (error) *error = path + ": " + first->lastError();
        return nullptr;
    }
    // Computers are also found by address; a lab that cannot take the index (a read-only
    // file) is only slower.
    first->exec("CREATE INDEX IF NOT EXISTS computers_by_address ON computers(address)");
    {
        auto s = first->prepare("SELECT value FROM meta WHERE name='timeout_ms'");
        if (s.step()) {
            const long long ms = std::strtoll(s.text(0).c_str(), nullptr, 10);
            if (ms > 0 && ms <= 600000) db->timeoutMs_ = int(ms);
        }
    }
    db->idle_.push_back(std::move(first));
    return db;
}

LabDatabase::~LabDatabase() = default;

std::unique_ptr<Connection> LabDatabase::openConnection(std::string* error) {
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &handle,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        if (error) *error = path_ + ": " + (handle ? sqlite3_errmsg(handle) : "cannot open");
        sqlite3_close(handle);
        return nullptr;
    }
    sqlite3_busy_timeout(handle, int(kBusyTimeout.count()));
    sqlite3_exec(handle, "PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // Tell a file that is not a database apart at once.
    if (sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error) *error = path_ + ": " + sqlite3_errmsg(handle);
        sqlite3_close(handle);
        return nullptr;
    }
    return std::make_unique<Connection>(handle, &writers_);
}

LabDatabase::Lease LabDatabase::connection() {
    {
        std::lock_guard lock(mutex_);
        if (bulk_ && bulkThread_ == std::this_thread::get_id()) return Lease(bulk_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(this, std::move(c));
        }
    }
    return Lease(this, openConnection(nullptr));
}

LabDatabase::Lease::~Lease() {
    if (!owned_ || !db_) return;
    std::lock_guard lock(db_->mutex_);
    db_->idle_.push_back(std::move(owned_));
}

LabDatabase::BulkWrite::BulkWrite(LabDatabase& db) : db_(db) {
    {
        std::lock_guard lock(db_.mutex_);
        if (db_.bulk_) return;  // one at a time
        if (!db_.idle_.empty()) {
            c_ = std::move(db_.idle_.back());
            db_.idle_.pop_back();
        }
    }
    if (!c_) c_ = db_.openConnection(nullptr);
    if (!c_) return;
    // A large network is written once, at the commit: pages that leave a small cache before
    // it would be written to the journal again each time they change, and each operation's
    // savepoint would write the pages it changes to a file (set before the transaction opens).
    {
        auto size = c_->prepare("PRAGMA cache_size");
        if (size.step()) cacheSize_ = size.integer(0);
        auto store = c_->prepare("PRAGMA temp_store");
        if (store.step()) tempStore_ = store.integer(0);
    }
    c_->exec(kBulkPragmas);
    // The other threads' writers wait for the whole bulk write, in turn.
    turn_ = c_->turn() && c_->turn()->take(kBusyTimeout);
    if (!c_->exec("BEGIN IMMEDIATE")) return;
    std::lock_guard lock(db_.mutex_);
    db_.bulk_ = c_.get();
    db_.bulkThread_ = std::this_thread::get_id();
    ok_ = true;
}

LabDatabase::BulkWrite::~BulkWrite() {
    if (ok_ && !done_) c_->exec("ROLLBACK");
    if (!c_) return;
    // The pooled connection goes back to its usual settings and gives the memory back.
    c_->exec(("PRAGMA cache_size=" + std::to_string(cacheSize_) + "; PRAGMA temp_store=" +
              std::to_string(tempStore_)).c_str());
    sqlite3_db_release_memory(c_->handle());
    if (turn_) c_->turn()->give();
    std::lock_guard lock(db_.mutex_);
    if (db_.bulk_ == c_.get()) db_.bulk_ = nullptr;
    db_.idle_.push_back(std::move(c_));
}

bool LabDatabase::BulkWrite::commit() {
    if (!ok_ || done_) return false;
    done_ = true;
    if (c_->exec("COMMIT")) return true;
    c_->exec("ROLLBACK");
    return false;
}

}  // namespace calimor::platform::lab
