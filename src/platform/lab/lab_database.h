#pragma once

// The lab's SQLite database: one file per lab, in WAL mode, shared by many threads through a
// pool of connections, each with its own cache of prepared statements.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace calimor::platform::lab {

// A prepared statement of a connection's cache; reset and unbound when it goes out of scope.
class Statement {
public:
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool valid() const { return stmt_ != nullptr; }
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bindBlob(int index, std::string_view bytes);
    Statement& bindNull(int index);

    // Runs one step: true when a row is there. `*failed` (when given) tells an error apart
    // from the end of the rows.
    bool step(bool* failed = nullptr);
    // Runs the statement to its end; false on error.
    bool run();

    std::int64_t integer(int column) const;
    std::string text(int column) const;
    std::string blob(int column) const;
    bool isNull(int column) const;

private:
    sqlite3_stmt* stmt_;
};

// The turn of the writers of one lab in this process. A writer that finds the lab busy would
// otherwise sleep in SQLite's busy handler, up to 100 ms at a time, however soon the lab is
// free again; in turn they follow each other at once.
class WriterTurn {
public:
    // True when the calling thread now has the turn; false when it had it already or waited
    // `timeout` in vain (its transaction then waits in SQLite as it would without turns).
    bool take(std::chrono::milliseconds timeout);
    void give();

private:
    std::mutex mutex_;
    std::condition_variable free_;
    bool taken_ = false;
    std::thread::id holder_;
};

class Connection {
public:
    explicit Connection(sqlite3* db, WriterTurn* turn = nullptr) : db_(db), turn_(turn) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // A statement of the cache (prepared on first use). Invalid when the text does not
    // compile; `lastError` says why.
    Statement prepare(const char* sql);
    bool exec(const char* sql);
    std::int64_t lastInsertId() const;
    int changes() const;
    std::string lastError() const;
    sqlite3* handle() const { return db_; }
    // The turn its write transactions take (none: they only wait in SQLite).
    WriterTurn* turn() const { return turn_; }

private:
    sqlite3* db_;
    WriterTurn* turn_;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// A write transaction (BEGIN IMMEDIATE, so two writers never dead-lock on an upgrade);
// rolled back unless committed. Inside a transaction already open on the connection (a bulk
// write) it is a savepoint: its rollback undoes only its own changes.
class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    bool ok() const { return ok_; }
    bool commit();

private:
    void giveTurn();

    Connection& c_;
    bool ok_ = false;
    bool done_ = false;
    bool nested_ = false;
    bool turn_ = false;
};

class LabDatabase {
public:
    // Opens the lab at `path`; with `create`, makes the file and its tables when missing.
    static std::shared_ptr<LabDatabase> open(const std::string& path, bool create, std::string* error);
    ~LabDatabase();

    const std::string& path() const { return path_; }

    // A connection for the calling thread, given back to the pool when the lease ends.
    class Lease {
    public:
        Lease(LabDatabase* db, std::unique_ptr<Connection> c) : db_(db), owned_(std::move(c)), c_(owned_.get()) {}
        // The connection of a bulk write, which stays with it.
        explicit Lease(Connection* borrowed) : db_(nullptr), c_(borrowed) {}
        Lease(Lease&&) = default;
        ~Lease();
        Connection* operator->() const { return c_; }
        Connection& operator*() const { return *c_; }
        explicit operator bool() const { return c_ != nullptr; }

    private:
        LabDatabase* db_;
        std::unique_ptr<Connection> owned_;
        Connection* c_;
    };
    Lease connection();

    // Many changes made by one thread as one transaction (making a large lab): while it lives,
    // the thread that made it gets its connection from connection(), and the transactions of
    // the lab's operations are savepoints in it. Other threads wait for it as for any writer.
    // Nothing is kept unless commit() succeeds.
    class BulkWrite {
    public:
        explicit BulkWrite(LabDatabase& db);
        ~BulkWrite();
        BulkWrite(const BulkWrite&) = delete;
        BulkWrite& operator=(const BulkWrite&) = delete;
        bool ok() const { return ok_; }
        bool commit();

    private:
        LabDatabase& db_;
        std::unique_ptr<Connection> c_;
        bool ok_ = false;
        bool done_ = false;
        bool turn_ = false;
        // The connection's own settings, given back at the end.
        std::int64_t cacheSize_ = -2000;
        std::int64_t tempStore_ = 0;
    };

    // Milliseconds a remote step may take before it counts as failed.
    int timeoutMs() const { return timeoutMs_; }

private:
    explicit LabDatabase(std::string path) : path_(std::move(path)) {}
    std::unique_ptr<Connection> openConnection(std::string* error);

    std::string path_;
    int timeoutMs_ = 10000;
    WriterTurn writers_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
    // The bulk write in progress and its thread.
    Connection* bulk_ = nullptr;
    std::thread::id bulkThread_;
};

// Current time as a FILETIME.
std::int64_t fileTimeNow();

}  // namespace calimor::platform::lab
