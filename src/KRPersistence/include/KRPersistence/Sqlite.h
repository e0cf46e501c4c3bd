#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A small RAII layer over the SQLite C API. Values always travel as bound
// parameters; SQL text is only ever a constant of the program.
namespace kr::sqlite {

class Error : public std::runtime_error {
public:
    Error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

enum class ColumnType { integer, real, text, blob, null };

// The time a connection gives each statement, from its first step to its
// last (detail of Database and Statement).
struct StatementClock {
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds limit;
    // The end of the time of the statement SQLite is running now, if any.
    std::optional<Clock::time_point> deadline;
};

class Statement {
public:
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1.
    Statement& bindNull(int index);
    Statement& bind(int index, double value);
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, bool value);
    Statement& bind(int index, const QString& value);
    Statement& bind(int index, const QByteArray& utf8Text);
    Statement& bindBlob(int index, const QByteArray& bytes);
    Statement& bind(int index, const std::optional<QString>& value);
    Statement& bind(int index, const std::optional<double>& value);

    // True while a row is available. A statement that runs (rows between
    // the steps included) longer than its connection's statementTimeLimit()
    // ends in an Error with SQLITE_INTERRUPT.
    bool step();
    // Steps a statement that returns no rows to its end.
    void run();
    void reset();

    int columnCount() const;
    ColumnType columnType(int column) const;
    std::int64_t columnInt(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    QByteArray columnBytes(int column) const;

    // Typed reads that give nothing for NULL and for a value of another type.
    std::optional<QString> textIfText(int column) const;
    std::optional<double> numberIfNumber(int column) const;

private:
    friend class Database;
    Statement(sqlite3* db, StatementClock* clock, std::string_view sql);

    sqlite3* db_;
    StatementClock* clock_;
    sqlite3_stmt* stmt_ = nullptr;
    // When the first step since preparing (or the last reset) began.
    std::optional<StatementClock::Clock::time_point> started_;
};

class Database {
public:
    enum class Mode { readWriteCreate, readWrite, readOnly };

    // Opens a database file with foreign keys enforced and a busy timeout, so a
    // second connection to the same file waits instead of failing while the
    // other one writes. Opening changes nothing in the file; the journal mode
    // is switched separately, once the file is known to be a store in use.
    static Database openFile(const QString& path, Mode mode = Mode::readWriteCreate);
    static Database openInMemory();

    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // No statement on a file from outside holds its thread for ever: each
    // statement (and each exec) ends after this long, with an Error of
    // SQLITE_INTERRUPT, rolling back the transaction it ran in. Far above
    // anything a store of the program's takes, even a large one on a slow disk.
    static constexpr std::chrono::seconds defaultStatementTimeLimit{30};
    void setStatementTimeLimit(std::chrono::milliseconds limit);
    std::chrono::milliseconds statementTimeLimit() const;

    // For constant SQL without values (schema, pragmas).
    void exec(const char* sql);
    Statement prepare(std::string_view sql);

    int userVersion();
    void setUserVersion(int version);
    // Switches the file to the write-ahead log (a change to the file's header).
    void enableWriteAheadLog();
    // True when writes cannot succeed: opened read-only, or a file the process
    // may only read (SQLite then opens it read-only without saying so).
    bool isReadOnly() const;
    std::int64_t changes() const;
    sqlite3* handle() const { return db_; }

private:
    explicit Database(sqlite3* db);
    void configure();

    sqlite3* db_ = nullptr;
    // On the heap: SQLite's progress handler holds its address across moves.
    std::unique_ptr<StatementClock> clock_;
};

// BEGIN IMMEDIATE on construction; rolls back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    bool open_ = true;
};

} // namespace kr::sqlite
