#include "KRPersistence/Sqlite.h"

#include <QFile>
#include <sqlite3.h>
#include <string>

namespace kr::sqlite {

namespace {

[[noreturn]] void fail(sqlite3* db, int code) {
    throw Error(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

constexpr int busyTimeoutMs = 5000;

// SQLite asks the progress handler every this many virtual-machine steps
// (some microseconds); a nonzero answer interrupts the statement.
constexpr int progressSteps = 1000;

int onProgress(void* clock) {
    const auto* c = static_cast<const StatementClock*>(clock);
    return c->deadline && StatementClock::Clock::now() > *c->deadline ? 1 : 0;
}

// The deadline of one call into SQLite, and the one before it again after.
class Deadline {
public:
    Deadline(StatementClock* clock, StatementClock::Clock::time_point at)
        : clock_(clock), previous_(clock->deadline) {
        clock_->deadline = at;
    }
    ~Deadline() { clock_->deadline = previous_; }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    StatementClock* clock_;
    std::optional<StatementClock::Clock::time_point> previous_;
};

[[noreturn]] void failStep(sqlite3* db, int code, std::chrono::milliseconds limit) {
    if ((code & 0xff) == SQLITE_INTERRUPT)
        throw Error(code, "the statement was stopped after running " +
                              std::to_string(limit.count()) + " ms");
    fail(db, code);
}

} // namespace

Statement::Statement(sqlite3* db, StatementClock* clock, std::string_view sql)
    : db_(db), clock_(clock) {
    const int rc =
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), clock_(other.clock_), stmt_(other.stmt_), started_(other.started_) {
    other.stmt_ = nullptr;
}

#define KR_CHECK_BIND(expr)                                                                        \
    do {                                                                                           \
        const int rc_ = (expr);                                                                    \
        if (rc_ != SQLITE_OK)                                                                      \
            fail(db_, rc_);                                                                        \
    } while (false)

Statement& Statement::bindNull(int index) {
    KR_CHECK_BIND(sqlite3_bind_null(stmt_, index));
    return *this;
}

Statement& Statement::bind(int index, double value) {
    KR_CHECK_BIND(sqlite3_bind_double(stmt_, index, value));
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    KR_CHECK_BIND(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::bind(int index, bool value) {
    KR_CHECK_BIND(sqlite3_bind_int(stmt_, index, value ? 1 : 0));
    return *this;
}

Statement& Statement::bind(int index, const QString& value) {
    return bind(index, value.toUtf8());
}

Statement& Statement::bind(int index, const QByteArray& utf8Text) {
    KR_CHECK_BIND(sqlite3_bind_text64(stmt_, index, utf8Text.constData(),
                                      static_cast<sqlite3_uint64>(utf8Text.size()),
                                      SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bindBlob(int index, const QByteArray& bytes) {
    KR_CHECK_BIND(sqlite3_bind_blob64(stmt_, index, bytes.constData(),
                                      static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, const std::optional<QString>& value) {
    return value ? bind(index, *value) : bindNull(index);
}

Statement& Statement::bind(int index, const std::optional<double>& value) {
    return value ? bind(index, *value) : bindNull(index);
}

bool Statement::step() {
    // The time runs from the first step to the last, so a statement that
    // gives rows without end is stopped as surely as one that gives none.
    if (!started_)
        started_ = StatementClock::Clock::now();
    int rc = 0;
    {
        const Deadline deadline(clock_, *started_ + clock_->limit);
        rc = sqlite3_step(stmt_);
    }
    if (rc == SQLITE_ROW)
        return true;
    // A step after the end runs the statement anew, with time of its own.
    started_.reset();
    if (rc == SQLITE_DONE)
        return false;
    failStep(db_, rc, clock_->limit);
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    started_.reset();
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

ColumnType Statement::columnType(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return ColumnType::integer;
    case SQLITE_FLOAT:
        return ColumnType::real;
    case SQLITE_TEXT:
        return ColumnType::text;
    case SQLITE_BLOB:
        return ColumnType::blob;
    default:
        return ColumnType::null;
    }
}

std::int64_t Statement::columnInt(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::columnDouble(int column) const {
    return sqlite3_column_double(stmt_, column);
}

QString Statement::columnText(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    return p ? QString::fromUtf8(p, n) : QString();
}

QByteArray Statement::columnBytes(int column) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    return p ? QByteArray(p, n) : QByteArray();
}

std::optional<QString> Statement::textIfText(int column) const {
    if (columnType(column) != ColumnType::text)
        return std::nullopt;
    return columnText(column);
}

std::optional<double> Statement::numberIfNumber(int column) const {
    const ColumnType t = columnType(column);
    if (t != ColumnType::real && t != ColumnType::integer)
        return std::nullopt;
    return columnDouble(column);
}

Database Database::openFile(const QString& path, Mode mode) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case Mode::readWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case Mode::readWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::readOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    }
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    Database out(db);
    if (rc != SQLITE_OK)
        fail(db, rc);
    out.configure();
    return out;
}

Database Database::openInMemory() {
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    Database out(db);
    if (rc != SQLITE_OK)
        fail(db, rc);
    out.configure();
    return out;
}

Database::Database(sqlite3* db)
    : db_(db), clock_(std::make_unique<StatementClock>(
                   StatementClock{defaultStatementTimeLimit, std::nullopt})) {}

void Database::configure() {
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_progress_handler(db_, progressSteps, onProgress, clock_.get());
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    exec("PRAGMA foreign_keys = ON");
}

void Database::setStatementTimeLimit(std::chrono::milliseconds limit) {
    clock_->limit = limit;
}

std::chrono::milliseconds Database::statementTimeLimit() const {
    return clock_->limit;
}

void Database::enableWriteAheadLog() {
    Statement st(db_, clock_.get(), "PRAGMA journal_mode = WAL");
    st.run();
}

bool Database::isReadOnly() const {
    return sqlite3_db_readonly(db_, "main") == 1;
}

Database::~Database() {
    sqlite3_close_v2(db_);
}

Database::Database(Database&& other) noexcept : db_(other.db_), clock_(std::move(other.clock_)) {
    other.db_ = nullptr;
}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(db_);
        db_ = other.db_;
        clock_ = std::move(other.clock_);
        other.db_ = nullptr;
    }
    return *this;
}

void Database::exec(const char* sql) {
    char* message = nullptr;
    int rc = 0;
    {
        const Deadline deadline(clock_.get(), StatementClock::Clock::now() + clock_->limit);
        rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    }
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        if ((rc & 0xff) == SQLITE_INTERRUPT)
            failStep(db_, rc, clock_->limit);
        throw Error(rc, text);
    }
}

Statement Database::prepare(std::string_view sql) {
    return Statement(db_, clock_.get(), sql);
}

int Database::userVersion() {
    Statement st(db_, clock_.get(), "PRAGMA user_version");
    return st.step() ? static_cast<int>(st.columnInt(0)) : 0;
}

void Database::setUserVersion(int version) {
    // PRAGMA takes no bound parameters; the value is an integer of the program.
    const std::string sql = "PRAGMA user_version = " + std::to_string(version);
    exec(sql.c_str());
}

std::int64_t Database::changes() const {
    return sqlite3_changes64(db_);
}

Transaction::Transaction(Database& db) : db_(db) {
    db_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (open_) {
        try {
            db_.exec("ROLLBACK");
        } catch (const Error&) {
        }
    }
}

void Transaction::commit() {
    db_.exec("COMMIT");
    open_ = false;
}

} // namespace kr::sqlite
