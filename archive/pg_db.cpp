/*
 * Connects the archive's database interface to a PostgreSQL server through libpq. PgDb holds the
 * connection, a cache of server-side prepared statements keyed by SQL text and parameter types,
 * and at most one walking statement. PgStatement rewrites ?N into $N, keeps each bound value as
 * binary bytes, and prepares and runs itself at its first Step. It then either reads every row at
 * once or, for a walk, one row per result in single-row mode. Every Execute and every statement
 * start first calls StopWalk, which drains the walker's remaining rows and makes its next Step
 * throw.
 */
#include "pg_db.h"

#include "archive_sql.h"

#include <libpq-fe.h>

#include <bit>
#include <cctype>
#include <algorithm>
#include <cstring>
#include <utility>

namespace qav1 {

namespace {

// The types of pg_type that the archive binds and reads.
constexpr Oid kBool = 16;
constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kText = 25;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
// libpq's binary format code: values are sent and received in the server's binary form, so
// integers and doubles travel as big-endian bytes.
constexpr int kBinary = 1;

// Copies the text without its trailing whitespace; a null pointer gives an empty string.
std::string Trimmed(const char* text)
{
    std::string words = text != nullptr ? text : "";
    while (!words.empty() && std::isspace(static_cast<unsigned char>(words.back()))) words.pop_back();
    return words;
}

// Prefers the result's primary message and falls back to the connection's. The SQLSTATE travels
// with the PgError, or an empty one when there is no result.
[[noreturn]] void ThrowResult(const PGresult* result, PGconn* conn)
{
    const char* primary = result != nullptr ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string words = primary != nullptr ? Trimmed(primary) : Trimmed(PQerrorMessage(conn));
    if (words.empty()) words = "the server gave no answer";
    throw PgError("PostgreSQL: " + words, state != nullptr ? state : "");
}

// Frees a result when it goes out of scope.
struct ResultHolder {
    // Also holds a null result when there is nothing to free, since PQclear accepts null.
    PGresult* result;
    ~ResultHolder() { PQclear(result); }
};

// Passes only results that finished a command or returned rows; anything else throws with the
// server's words.
void Check(PGresult* result, PGconn* conn)
{
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) ThrowResult(result, conn);
}

// Reads size bytes, most significant first: the bytes 00 00 01 02 with size 4 give 258.
std::uint64_t BigEndian(const char* bytes, int size)
{
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// Writes all eight bytes from the last one backward: 258 gives six zero bytes, then 01 02.
void PutBigEndian(std::string& into, std::uint64_t value)
{
    into.resize(8);
    for (int i = 7; i >= 0; --i) {
        into[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
}

}  // namespace

// A prepared statement: it is prepared on the server at its first run, for the types of
// the values bound then, so that the server never has to guess a parameter's type.
class PgStatement : public StatementCore {
public:
    // PostgresParameters reports which numbers the text uses: "?1 and ?3" gives present {true,
    // false, true}, so count is 3 and parameter 2 is absent.
    PgStatement(PgDb& db, std::string_view sql, bool walk) : db_(db), walk_(walk)
    {
        std::vector<bool> present;
        sql_ = PostgresParameters(sql, present);
        const std::size_t count = present.size();
        // A number the text skips still needs a type (any will do): the reader's ranges
        // leave out the conditions they do not need.
        absent_.resize(count);
        for (std::size_t i = 0; i < count; ++i) absent_[i] = !present[i];
        types_.assign(count, 0);
        for (std::size_t i = 0; i < count; ++i) {
            if (absent_[i]) types_[i] = kInt8;
        }
        values_.assign(count, std::string());
        lengths_.assign(count, 0);
        // Every parameter is sent in binary.
        formats_.assign(count, kBinary);
        // A parameter never bound goes to the server as NULL.
        isNull_.assign(count, true);
    }
    // Reset drains a walk still receiving rows, so the connection is free for other statements.
    ~PgStatement() override
    {
        try {
            Reset();
        } catch (...) {
            // Ends with the connection.
        }
    }

    void BindNull(int parameter) override { Bind(parameter, 0, nullptr, 0, true); }
    // The value's two's-complement bits, big-endian, as the server's int8.
    void BindInt(int parameter, std::int64_t value) override
    {
        std::string bytes;
        PutBigEndian(bytes, static_cast<std::uint64_t>(value));
        Bind(parameter, kInt8, bytes.data(), 8, false);
    }
    // The double's own bit pattern, big-endian, as float8.
    void BindDouble(int parameter, double value) override
    {
        std::string bytes;
        PutBigEndian(bytes, std::bit_cast<std::uint64_t>(value));
        Bind(parameter, kFloat8, bytes.data(), 8, false);
    }
    void BindText(int parameter, std::string_view text) override
    {
        Bind(parameter, kText, text.data(), text.size(), false);
    }
    void BindBlob(int parameter, std::span<const std::uint8_t> bytes) override
    {
        Bind(parameter, kBytea, reinterpret_cast<const char*>(bytes.data()), bytes.size(), false);
    }

    // Without a walk, row_ starts at -1, so with three rows Step answers true three times and then
    // false. In a walk, each PQgetResult holds one row; the closing tuples-ok result ends the
    // walk, and any other status is thrown.
    bool Step() override
    {
        if (interrupted_) throw DbError("PostgreSQL: the rows of a query were left unread for another statement");
        if (!started_) Start();
        if (!walk_) return ++row_ < PQntuples(result_);
        if (done_) return false;
        PQclear(result_);
        result_ = PQgetResult(db_.conn_);
        row_ = 0;
        if (result_ != nullptr && PQresultStatus(result_) == PGRES_SINGLE_TUPLE) return true;
        // The failed result is taken out of result_, so Reset cannot free it a second time. The
        // holder frees it once ThrowResult has read its words.
        const bool failed = result_ != nullptr && PQresultStatus(result_) != PGRES_TUPLES_OK;
        PGresult* failure = failed ? std::exchange(result_, nullptr) : nullptr;
        const ResultHolder holder{failure};
        // The remaining results are drained before returning or throwing, so the connection can
        // take the next query.
        FinishWalk();
        if (failed) ThrowResult(failure, db_.conn_);
        return false;
    }

    // Bound values are kept and row_ goes back to -1, so the next Step runs the statement again
    // from its first row.
    void Reset() override
    {
        if (walk_ && started_ && !done_) FinishWalk();
        PQclear(result_);
        result_ = nullptr;
        started_ = false;
        interrupted_ = false;
        row_ = -1;
    }

    // This and the readers below look at row row_ of result_, so they hold only after Step has
    // answered true.
    bool IsNull(int column) const override { return PQgetisnull(result_, row_, column) != 0; }

    // The column's server type decides the width. For int4, the bytes FF FF FF FE read as
    // 0xFFFFFFFE, which the int32 cast turns into -2. A float8 is truncated toward zero.
    std::int64_t Int(int column) const override
    {
        if (IsNull(column)) return 0;
        const char* bytes = PQgetvalue(result_, row_, column);
        switch (PQftype(result_, column)) {
        case kInt8: return static_cast<std::int64_t>(BigEndian(bytes, 8));
        case kInt4: return static_cast<std::int32_t>(BigEndian(bytes, 4));
        case kInt2: return static_cast<std::int16_t>(BigEndian(bytes, 2));
        case kBool: return bytes[0] != 0 ? 1 : 0;
        case kFloat8: return static_cast<std::int64_t>(Double(column));
        default: throw DbError("PostgreSQL: column " + std::to_string(column) + " holds no integer");
        }
    }

    double Double(int column) const override
    {
        if (IsNull(column)) return 0;
        const char* bytes = PQgetvalue(result_, row_, column);
        switch (PQftype(result_, column)) {
        case kFloat8: return std::bit_cast<double>(BigEndian(bytes, 8));
        // The four bytes are read as a float's bits and widened to double.
        case kFloat4: return std::bit_cast<float>(static_cast<std::uint32_t>(BigEndian(bytes, 4)));
        // Any other type goes through Int, which throws for a type that holds no integer.
        default: return static_cast<double>(Int(column));
        }
    }

    std::string Text(int column) const override
    {
        if (IsNull(column)) return {};
        return {PQgetvalue(result_, row_, column), static_cast<std::size_t>(PQgetlength(result_, row_, column))};
    }

    std::span<const std::uint8_t> Blob(int column) const override
    {
        if (IsNull(column)) return {};
        return {reinterpret_cast<const std::uint8_t*>(PQgetvalue(result_, row_, column)),
                static_cast<std::size_t>(PQgetlength(result_, row_, column))};
    }

    Value KindOf(int column) const override
    {
        if (IsNull(column)) return Value::Null;
        switch (PQftype(result_, column)) {
        case kInt8:
        case kInt4:
        case kInt2:
        case kBool: return Value::Integer;
        case kFloat8:
        case kFloat4: return Value::Real;
        case kBytea: return Value::Blob;
        // Every server type not listed above counts as text.
        default: return Value::Text;
        }
    }

    // 0 until a result is held, that is, before the first Step.
    int Columns() const override { return result_ != nullptr ? PQnfields(result_) : 0; }

    // Another statement is about to run: the rows still coming are read and dropped.
    void Interrupt()
    {
        // interrupted_ makes the next Step throw rather than report a walk that ended early; only
        // Reset clears it.
        FinishWalk();
        interrupted_ = true;
    }

private:
    // Bind copies the bytes into values_. An absent parameter stays int8 whatever is bound, so its
    // type never forces a new preparation. A null value is stored as an empty one.
    void Bind(int parameter, Oid type, const char* bytes, std::size_t size, bool null)
    {
        if (parameter < 1 || static_cast<std::size_t>(parameter) > types_.size()) {
            throw DbError("PostgreSQL: no parameter " + std::to_string(parameter));
        }
        const auto i = static_cast<std::size_t>(parameter - 1);
        types_[i] = absent_[i] ? kInt8 : type;
        isNull_[i] = null;
        values_[i].assign(bytes != nullptr ? bytes : "", size);
        lengths_[i] = static_cast<int>(size);
    }

    void Start()
    {
        // A libpq connection runs one query at a time, so a pending walk is drained first.
        db_.StopWalk();
        // The statement is prepared only once for each pair of SQL text and types.
        const std::string& name = db_.PreparedName(sql_, types_);
        std::vector<const char*> values(types_.size());
        // A null pointer is how libpq sends SQL NULL.
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = isNull_[i] ? nullptr : values_[i].data();
        const int count = static_cast<int>(values.size());
        started_ = true;
        row_ = -1;
        if (!walk_) {
            result_ = PQexecPrepared(db_.conn_, name.c_str(), count, values.data(), lengths_.data(), formats_.data(),
                                     kBinary);
            Check(result_, db_.conn_);
            return;
        }
        // Single-row mode must be set right after the query is sent. If either call fails,
        // started_ is cleared and the connection's message is thrown.
        if (PQsendQueryPrepared(db_.conn_, name.c_str(), count, values.data(), lengths_.data(), formats_.data(),
                                kBinary) == 0 ||
            PQsetSingleRowMode(db_.conn_) == 0) {
            started_ = false;
            ThrowResult(nullptr, db_.conn_);
        }
        done_ = false;
        // The connection now knows which statement to drain before the next one runs.
        db_.walking_ = this;
    }

    // done_ is set even for a statement that is no longer the walker. Only the registered walker
    // reads results until PQgetResult gives null.
    void FinishWalk()
    {
        done_ = true;
        if (db_.walking_ != this) return;
        db_.walking_ = nullptr;
        while (PGresult* rest = PQgetResult(db_.conn_)) PQclear(rest);
    }

    PgDb& db_;
    std::string sql_;
    bool walk_ = false;
    std::vector<Oid> types_;
    std::vector<std::string> values_;
    std::vector<int> lengths_;
    std::vector<int> formats_;
    std::vector<bool> isNull_;
    std::vector<bool> absent_;
    PGresult* result_ = nullptr;
    // -1 until Step moves to the first row.
    int row_ = -1;
    bool started_ = false;
    // True whenever no walk of this statement is receiving rows.
    bool done_ = true;
    bool interrupted_ = false;
};

// PQconnectdb gives null only when memory runs out. On a failed connection the handle is freed
// before throwing.
PgDb::PgDb(const std::string& connection)
{
    conn_ = PQconnectdb(connection.c_str());
    if (conn_ == nullptr) throw PgError("PostgreSQL: out of memory", "");
    if (PQstatus(conn_) != CONNECTION_OK) {
        const std::string words = Trimmed(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        throw PgError("PostgreSQL: " + words, "");
    }
    // The server's notices are no concern of the user's; failures come as errors.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    // Text is bound and read as UTF-8.
    if (PQsetClientEncoding(conn_, "UTF8") != 0) {
        const std::string words = Trimmed(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        throw PgError("PostgreSQL: " + words, "");
    }
}

// A walk in progress is drained before the connection closes.
PgDb::~PgDb()
{
    if (walking_ != nullptr) walking_->Interrupt();
    PQfinish(conn_);
}

const SqlDialect& PgDb::Dialect() const { return PostgresDialect(); }

void PgDb::StopWalk()
{
    if (walking_ != nullptr) walking_->Interrupt();
}

// PQexec runs several semicolon-separated statements with no parameters. The copy gives them a
// terminating null.
void PgDb::Execute(std::string_view sql)
{
    StopWalk();
    const std::string statements(sql);
    const ResultHolder result{PQexec(conn_, statements.c_str())};
    Check(result.result, conn_);
}

DbStatement PgDb::Prepare(std::string_view sql) { return DbStatement(std::make_unique<PgStatement>(*this, sql, false)); }

DbStatement PgDb::PrepareWalk(std::string_view sql)
{
    return DbStatement(std::make_unique<PgStatement>(*this, sql, true));
}

// The key is the SQL text, a NUL, then each type number followed by a comma: types {20, 25} add
// "20,25,". The same SQL bound with other types is prepared again under the next name, qav1_1,
// qav1_2 and so on.
const std::string& PgDb::PreparedName(const std::string& sql, const std::vector<unsigned>& types)
{
    std::string key = sql;
    key.push_back('\0');
    for (const unsigned type : types) key += std::to_string(type) + ",";
    if (const auto found = prepared_.find(key); found != prepared_.end()) return found->second;
    const std::string name = "qav1_" + std::to_string(prepared_.size() + 1);
    const ResultHolder result{PQprepare(conn_, name.c_str(), sql.c_str(), static_cast<int>(types.size()), types.data())};
    Check(result.result, conn_);
    return prepared_.emplace(std::move(key), name).first->second;
}

// Turns each ?N outside quotes into $N and marks N in present: "?12" becomes "$12", with present
// grown to 12 and entry 11 set. Text inside single or double quotes is copied as it is. A ? with
// no digit after it stays, and ?0 becomes $0 without a mark.
std::string PostgresParameters(std::string_view sql, std::vector<bool>& present)
{
    std::string out;
    out.reserve(sql.size());
    char quote = 0;
    present.clear();
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
            out += c;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            continue;
        }
        if (c == '?' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1])) != 0) {
            int number = 0;
            out += '$';
            while (i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1])) != 0) {
                number = number * 10 + (sql[i + 1] - '0');
                out += sql[++i];
            }
            if (number > 0) {
                present.resize(std::max(present.size(), static_cast<std::size_t>(number)), false);
                present[static_cast<std::size_t>(number - 1)] = true;
            }
            continue;
        }
        out += c;
    }
    return out;
}

// A name counts as a server only in URI form, or in keyword=value form whose text before the first
// '=' is lowercase letters, underscores and spaces and which libpq can parse. "host=db dbname=a"
// counts; "/tmp/a.db" and "Data=1" do not.
bool IsServerArchiveName(std::string_view name)
{
    if (name.starts_with("postgresql://") || name.starts_with("postgres://")) return true;
    std::size_t start = 0;
    while (start < name.size() && name[start] == ' ') ++start;
    const std::size_t equals = name.find('=', start);
    if (equals == std::string_view::npos || equals == start) return false;
    for (std::size_t i = start; i < equals; ++i) {
        const char c = name[i];
        if (!(std::islower(static_cast<unsigned char>(c)) != 0 || c == '_' || c == ' ')) return false;
    }
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(std::string(name).c_str(), &error);
    PQfreemem(error);
    if (options == nullptr) return false;
    PQconninfoFree(options);
    return true;
}

// Lists every option given a value except the password: "host=db password=x" shows as "postgresql
// host=db".
std::string ShownArchiveName(const std::string& name)
{
    if (!IsServerArchiveName(name)) return name;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(name.c_str(), &error);
    PQfreemem(error);
    if (options == nullptr) return "a PostgreSQL connection";
    std::string shown;
    for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (option->val == nullptr || std::strcmp(option->keyword, "password") == 0) continue;
        if (!shown.empty()) shown += ' ';
        shown += std::string(option->keyword) + "=" + option->val;
    }
    PQconninfoFree(options);
    return "postgresql " + (shown.empty() ? std::string("(defaults)") : shown);
}

}  // namespace qav1
