#include "HostRoutines.h"

#include "Decimal.h"
#include "platform/db/Database.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/SqliteStatement.h"

#include <QByteArray>
#include <QDate>
#include <QCryptographicHash>
#include <QDateTime>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <memory>
#include <optional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace hostdb::detail {
namespace {

using db::TSqliteStatement;

// What the routines read from tables, per connection. The ranking calls the permission
// routine once per row, so a lookup must not cost a statement each time; any change of data
// on this connection, or a commit by another, drops it all.
// The cache keeps prepared statements, which keep the connection from closing; SQLite
// destroys the routines' data only once it is closed, so the statements are finalised
// explicitly when the connection is let go (ReleaseRoutines) and prepared anew if a routine
// runs again.
class RoutineCache {
public:
    explicit RoutineCache(sqlite3 *db) : m_db(db) {}
    ~RoutineCache() { finalizeStatements(); }
    RoutineCache(const RoutineCache &) = delete;
    RoutineCache &operator=(const RoutineCache &) = delete;

    void finalizeStatements()
    {
        for (TSqliteStatement &probe : m_probe)
            probe = {};
    }

    void revalidate()
    {
        // The pager learns of another connection's commit only when a read transaction starts
        // on that schema; a statement that reads nothing of it (the ranking reads orvix_mat)
        // would leave the version stale, so open one through a tiny read.
        for (const char *schema : {"orvix", "orvix_fis"}) {
            if (sqlite3_txn_state(m_db, schema) == SQLITE_TXN_NONE) {
                TSqliteStatement &probe = m_probe[schema[5] == '_' ? 1 : 0];
                // a handle without the schema has no version of it to follow, and a lock
                // another connection holds leaves the version as it was
                try {
                    if (probe.Empty())
                        probe = TSqliteStatement(m_db, std::string("SELECT 1 FROM ") + schema + ".sqlite_master LIMIT 1",
                                                 nullptr, TSqliteStatement::TLife::Persistent);
                    probe.Step();
                } catch (const db::EDatabaseError &) {
                }
                if (!probe.Empty())
                    probe.Reset();
            }
        }
        const sqlite3_int64 changes = sqlite3_total_changes64(m_db);
        unsigned versions[2] = {0, 0};
        sqlite3_file_control(m_db, "orvix", SQLITE_FCNTL_DATA_VERSION, &versions[0]);
        sqlite3_file_control(m_db, "orvix_fis", SQLITE_FCNTL_DATA_VERSION, &versions[1]);
        if (changes != m_changes || versions[0] != m_versions[0] || versions[1] != m_versions[1]) {
            m_changes = changes;
            m_versions[0] = versions[0];
            m_versions[1] = versions[1];
            user.reset();
            permitted.clear();
            formRights.clear();
        }
    }

    sqlite3 *db() const { return m_db; }
    // No change made on this connection since the last check.
    bool unchangedHere() const { return sqlite3_total_changes64(m_db) == m_changes; }

    std::optional<std::string> user; // session user; empty text when none
    std::unordered_map<double, bool> permitted;
    std::map<std::pair<std::string, std::string>, bool> formRights; // (action, window)

private:
    TSqliteStatement m_probe[2];
    sqlite3 *m_db;
    sqlite3_int64 m_changes = -1;
    unsigned m_versions[2] = {0, 0};
};

using CacheRef = std::shared_ptr<RoutineCache>;

// The cache registered last on each connection, for ReleaseRoutines.
struct CacheRegistry {
    std::mutex mutex;
    std::unordered_map<sqlite3 *, std::weak_ptr<RoutineCache>> caches;
};
CacheRegistry &registry()
{
    static CacheRegistry r;
    return r;
}

// Marks a run of a statement whose routines have checked their cache: statement-wide data of
// the engine's (a negative argument number), dropped when the statement is reset. The number
// is the routines' own, apart from any another function may use.
constexpr int kCheckedThisRun = -0x4f52;

RoutineCache &cacheOf(sqlite3_context *ctx)
{
    auto *ref = static_cast<CacheRef *>(sqlite3_user_data(ctx));
    RoutineCache &cache = **ref;
    // Within one run of a statement no other connection's commit becomes visible (the run's
    // read transactions hold), so the full check runs once a run (the ranking calls the
    // permission routine on every row); changes made on this connection are checked each call.
    if (sqlite3_get_auxdata(ctx, kCheckedThisRun) != ref || !cache.unchangedHere()) {
        cache.revalidate();
        sqlite3_set_auxdata(ctx, kCheckedThisRun, ref, nullptr);
    }
    return cache;
}

// A routine's own refusal; like a failed statement inside a routine, it becomes the SQLite
// error of the calling statement (guarded).
[[noreturn]] void refuse(const std::string &message)
{
    throw db::EDatabaseError(QString::fromStdString(message));
}

std::string valueText(sqlite3_value *v)
{
    const unsigned char *t = sqlite3_value_text(v);
    return t ? std::string(reinterpret_cast<const char *>(t), static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string();
}

// Session state: one row per name in the connection's TEMP table.
void setSession(sqlite3 *db, const char *name, sqlite3_value *value)
{
    TSqliteStatement st(db, "INSERT OR REPLACE INTO temp.ORVIX_SESSAO (NOME, VALOR) VALUES (?1, ?2)");
    st.BindText(1, std::string_view(name));
    if (value)
        st.BindValue(2, value);
    else
        st.BindNull(2);
    st.Run();
}

void setSessionText(sqlite3 *db, const char *name, const std::string &value)
{
    TSqliteStatement(db, "INSERT OR REPLACE INTO temp.ORVIX_SESSAO (NOME, VALOR) VALUES (?1, ?2)")
        .BindText(1, std::string_view(name))
        .BindText(2, std::string_view(value))
        .Run();
}

// Gives the stored value of the session entry to the routine's result (null when absent).
void resultSession(sqlite3_context *ctx, sqlite3 *db, const char *name)
{
    TSqliteStatement st(db, "SELECT VALOR FROM temp.ORVIX_SESSAO WHERE NOME = ?1");
    st.BindText(1, std::string_view(name));
    if (st.Step())
        sqlite3_result_value(ctx, st.ColumnValue(0));
    else
        sqlite3_result_null(ctx);
}

std::string sessionText(sqlite3 *db, const char *name)
{
    TSqliteStatement st(db, "SELECT VALOR FROM temp.ORVIX_SESSAO WHERE NOME = ?1");
    st.BindText(1, std::string_view(name));
    if (st.Step()) {
        const unsigned char *t = sqlite3_column_text(st.Raw(), 0);
        return t ? reinterpret_cast<const char *>(t) : "";
    }
    return {};
}

const std::string &sessionUser(RoutineCache &cache)
{
    if (!cache.user)
        cache.user = sessionText(cache.db(), "USUARIO");
    return *cache.user;
}

template <typename F>
void guarded(sqlite3_context *ctx, F &&body)
{
    try {
        body();
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

bool isNull(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// ---- host routines ---------------------------------------------------------------------

void permissaoEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (isNull(argv[0])) {
            sqlite3_result_int(ctx, 0);
            return;
        }
        RoutineCache &cache = cacheOf(ctx);
        const double company = sqlite3_value_double(argv[0]);
        auto it = cache.permitted.find(company);
        if (it == cache.permitted.end()) {
            TSqliteStatement st(cache.db(),
                                "SELECT 1 FROM orvix.USUARIO_EMPRESA WHERE USUARIO = ?1 AND CODIGO_EMPRESA IN (?2, 0)");
            st.BindText(1, sessionUser(cache)).BindDouble(2, company);
            it = cache.permitted.emplace(company, st.Step()).first;
        }
        sqlite3_result_int(ctx, it->second ? 1 : 0);
    });
}

std::string upperText(sqlite3_value *v)
{
    const unsigned char *t = sqlite3_value_text(v);
    std::string out = t ? reinterpret_cast<const char *>(t) : "";
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// 1 when the session user may perform the action in the window.
void permissaoFormulario(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        RoutineCache &cache = cacheOf(ctx);
        const auto key = std::make_pair(upperText(argv[0]), upperText(argv[1]));
        auto it = cache.formRights.find(key);
        if (it == cache.formRights.end()) {
            TSqliteStatement st(cache.db(), "SELECT 1 FROM orvix.USUARIO_FORMULARIO WHERE USUARIO = ?1"
                                            " AND ACAO IN (?2, '*') AND FORMULARIO IN (?3, '*')");
            st.BindText(1, sessionUser(cache)).BindText(2, key.first).BindText(3, key.second);
            it = cache.formRights.emplace(key, st.Step()).first;
        }
        sqlite3_result_int(ctx, it->second ? 1 : 0);
    });
}

void getEmpresa(sqlite3_context *ctx, int, sqlite3_value **)
{
    guarded(ctx, [&] { resultSession(ctx, sqlite3_context_db_handle(ctx), "EMPRESA"); });
}

void setEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        sqlite3 *db = sqlite3_context_db_handle(ctx);
        // a whole number stays an integer, as the codes of the company table are
        if (!isNull(argv[0])) {
            const double v = sqlite3_value_double(argv[0]);
            if (std::floor(v) == v && std::fabs(v) < 1e15) {
                TSqliteStatement(db, "INSERT OR REPLACE INTO temp.ORVIX_SESSAO (NOME, VALOR) VALUES ('EMPRESA', ?1)")
                    .BindInt64(1, static_cast<qint64>(v))
                    .Run();
                sqlite3_result_null(ctx);
                return;
            }
        }
        setSession(db, "EMPRESA", argv[0]);
        sqlite3_result_null(ctx);
    });
}

void setNlsParameters(sqlite3_context *ctx, int, sqlite3_value **)
{
    guarded(ctx, [&] {
        sqlite3 *db = sqlite3_context_db_handle(ctx);
        setSessionText(db, "NLS_LANGUAGE", "BRAZILIAN PORTUGUESE");
        setSessionText(db, "NLS_DATE_FORMAT", "DD/MM/YYYY");
        setSessionText(db, "NLS_NUMERIC_CHARACTERS", ",.");
        sqlite3_result_null(ctx);
    });
}

void gravaInconsistencia(sqlite3_context *ctx, int, sqlite3_value **)
{
    guarded(ctx, [&] {
        sqlite3 *db = sqlite3_context_db_handle(ctx);
        TSqliteStatement(db, "INSERT INTO orvix_fis.INCONSISTENCIA_CONTABILIZACAO "
                             "(CODIGO_EMPRESA, DATA, ESPECIE, CHAVE, DOCUMENTO, DESCRICAO_ERRO) "
                             "SELECT CODIGO_EMPRESA, DATA, ESPECIE, CHAVE, DOCUMENTO, DESCRICAO_ERRO "
                             "FROM orvix_fis.INCONSISTENCIA_DETECTADA "
                             "WHERE CODIGO_EMPRESA = (SELECT VALOR FROM temp.ORVIX_SESSAO WHERE NOME = 'EMPRESA') "
                             "ORDER BY ID")
            .Run();
        sqlite3_result_null(ctx);
    });
}

void zeraInconsistencia(sqlite3_context *ctx, int, sqlite3_value **)
{
    guarded(ctx, [&] {
        sqlite3 *db = sqlite3_context_db_handle(ctx);
        TSqliteStatement(db, "DELETE FROM orvix_fis.INCONSISTENCIA_DETECTADA "
                             "WHERE CODIGO_EMPRESA = (SELECT VALOR FROM temp.ORVIX_SESSAO WHERE NOME = 'EMPRESA')")
            .Run();
        sqlite3_result_null(ctx);
    });
}

QByteArray roleHash(const QByteArray &salt, const QByteArray &password)
{
    return QCryptographicHash::hash(salt + password, QCryptographicHash::Sha256).toHex();
}

void setRole(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        sqlite3 *db = sqlite3_context_db_handle(ctx);
        if (isNull(argv[0])) {
            setSession(db, "PAPEL", nullptr);
            sqlite3_result_null(ctx);
            return;
        }
        const std::string role = QString::fromStdString(valueText(argv[0])).toUpper().toStdString();
        TSqliteStatement st(db, "SELECT SAL, SENHA_HASH FROM orvix.PAPEL WHERE NOME = ?1");
        st.BindText(1, role);
        if (!st.Step())
            refuse("ORA-01919: role '" + role + "' does not exist");
        const char *salt = reinterpret_cast<const char *>(sqlite3_column_text(st.Raw(), 0));
        const char *hash = reinterpret_cast<const char *>(sqlite3_column_text(st.Raw(), 1));
        const bool granted = hash && salt && !isNull(argv[1])
                             && roleHash(QByteArray(salt), QByteArray::fromStdString(valueText(argv[1])))
                                    == QByteArray(hash);
        if (!granted)
            refuse("ORA-01979: missing or invalid password for role '" + role + "'");
        setSessionText(db, "PAPEL", role);
        sqlite3_result_null(ctx);
    });
}

// ---- Oracle built-ins ------------------------------------------------------------------

void user(sqlite3_context *ctx, int, sqlite3_value **)
{
    guarded(ctx, [&] {
        const std::string &u = sessionUser(cacheOf(ctx));
        if (u.empty())
            sqlite3_result_null(ctx);
        else
            sqlite3_result_text(ctx, u.c_str(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    });
}

// UPPER and LOWER fold every letter, as the host's database does, not only ASCII ones.
template <bool upper>
void foldCase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return; // null stays null
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    if (!text) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    std::string out(text, static_cast<size_t>(bytes));
    bool ascii = true;
    for (char &c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            ascii = false;
            break;
        }
        if (upper && u >= 'a' && u <= 'z')
            c = static_cast<char>(u - 'a' + 'A');
        else if (!upper && u >= 'A' && u <= 'Z')
            c = static_cast<char>(u - 'A' + 'a');
    }
    if (!ascii) {
        const QString s = QString::fromUtf8(text, bytes);
        out = (upper ? s.toUpper() : s.toLower()).toStdString();
    }
    sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// The server's clock; a session entry "SYSDATE" pins it (tests of clock checks).
void sysdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    guarded(ctx, [&] {
        sqlite3 *db = sqlite3_context_db_handle(ctx);
        std::string pinned = sessionText(db, "SYSDATE");
        if (pinned.empty())
            pinned = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        sqlite3_result_text(ctx, pinned.c_str(), static_cast<int>(pinned.size()), SQLITE_TRANSIENT);
    });
}

bool looksLikeDate(std::string_view s)
{
    return s.size() >= 10 && s[4] == '-' && s[7] == '-' && std::isdigit(static_cast<unsigned char>(s[0]))
           && std::isdigit(static_cast<unsigned char>(s[5])) && std::isdigit(static_cast<unsigned char>(s[8]));
}

int decimalsArg(int argc, sqlite3_value **argv)
{
    // read whole: a count past 32 bits must not wrap to a small one
    const sqlite3_int64 n = argc > 1 ? sqlite3_value_int64(argv[1]) : 0;
    return static_cast<int>(std::clamp<sqlite3_int64>(n, -kDecimalCountLimit, kDecimalCountLimit));
}

void round(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const int n = decimalsArg(argc, argv);
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER && n >= 0) {
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    }
    sqlite3_result_double(ctx, RoundDecimal(sqlite3_value_double(argv[0]), n));
}

// TRUNC of a date drops the time of day; TRUNC of a number drops decimals.
void trunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const auto *raw = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        const std::string_view text(raw ? raw : "", raw ? static_cast<size_t>(sqlite3_value_bytes(argv[0])) : 0);
        if (looksLikeDate(text)) {
            if (argc > 1) {
                const QString fmt = QString::fromStdString(valueText(argv[1])).toUpper();
                if (fmt != QLatin1String("DD") && fmt != QLatin1String("DDD") && fmt != QLatin1String("J")) {
                    sqlite3_result_error(ctx, "ORA-01898: too many precision specifiers", -1);
                    return;
                }
            }
            char day[] = "YYYY-MM-DD 00:00:00";
            std::memcpy(day, text.data(), 10);
            sqlite3_result_text(ctx, day, sizeof day - 1, SQLITE_TRANSIENT);
            return;
        }
    }
    const int n = decimalsArg(argc, argv);
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER && n >= 0) {
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    }
    sqlite3_result_double(ctx, TruncDecimal(sqlite3_value_double(argv[0]), n));
}

std::string numberText(double v)
{
    return NumberText(v, 15);
}

// A number model of '9's and '0's with an optional decimal point and an optional FM prefix.
// A value too wide for the model gives '#' across the model's width plus the sign position.
bool formatNumber(double value, std::string model, std::string &out)
{
    bool fillMode = false;
    if (model.size() >= 2 && (model[0] == 'F' || model[0] == 'f') && (model[1] == 'M' || model[1] == 'm')) {
        fillMode = true;
        model = model.substr(2);
    }
    const size_t point = model.find_first_of(".D");
    const std::string intModel = model.substr(0, point);
    const std::string fracModel = point == std::string::npos ? std::string() : model.substr(point + 1);
    for (char c : intModel + fracModel)
        if (c != '9' && c != '0')
            return false;
    if (intModel.empty() && fracModel.empty())
        return false;
    const int fracDigits = static_cast<int>(fracModel.size());
    const double rounded = RoundDecimal(value, fracDigits);
    std::string digits = FixedText(std::fabs(rounded), fracDigits);
    std::string intPart = digits.substr(0, digits.find('.'));
    const std::string fracPart = fracDigits > 0 ? digits.substr(digits.find('.') + 1) : std::string();
    const size_t zeroFrom = intModel.find('0');
    if (intPart == "0" && fracDigits > 0 && zeroFrom == std::string::npos)
        intPart.clear();
    const size_t width = intModel.size();
    const size_t total = width + 1 + (point == std::string::npos ? 0 : 1 + fracModel.size());
    if (intPart.size() > width) {
        out = std::string(total, '#');
        return true;
    }
    if (zeroFrom != std::string::npos && intPart.size() < width - zeroFrom)
        intPart = std::string(width - zeroFrom - intPart.size(), '0') + intPart;
    // the sign position stands right before the digits
    std::string text = std::string(width - intPart.size(), ' ') + (rounded < 0 ? "-" : " ") + intPart;
    if (point != std::string::npos)
        text += "." + fracPart;
    if (fillMode)
        text.erase(0, text.find_first_not_of(' '));
    out = text;
    return true;
}

// Date models built from DD, MM, YYYY, YY, HH24, HH, MI, SS and literal separators.
bool formatDate(const std::string &date, const std::string &model, std::string &out)
{
    const QDateTime dt = QDateTime::fromString(QString::fromStdString(date).left(19),
                                               QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QDateTime d = dt.isValid() ? dt
                                     : QDateTime(QDate::fromString(QString::fromStdString(date).left(10),
                                                                   QStringLiteral("yyyy-MM-dd")),
                                                 QTime(0, 0));
    if (!d.isValid())
        return false;
    static const std::pair<const char *, const char *> parts[] = {
        {"YYYY", "yyyy"}, {"HH24", "HH"}, {"YY", "yy"}, {"MM", "MM"}, {"DD", "dd"},
        {"HH", "hh"},     {"MI", "mm"},   {"SS", "ss"}};
    std::string upper = QString::fromStdString(model).toUpper().toStdString();
    QString text;
    for (size_t i = 0; i < upper.size();) {
        bool matched = false;
        for (const auto &[oracle, qt] : parts) {
            const size_t len = std::char_traits<char>::length(oracle);
            if (upper.compare(i, len, oracle) == 0) {
                text += d.toString(QLatin1String(qt));
                i += len;
                matched = true;
                break;
            }
        }
        if (!matched) {
            const char c = upper[i++];
            if (std::isalnum(static_cast<unsigned char>(c)))
                return false;
            text += QLatin1Char(c);
        }
    }
    out = text.toStdString();
    return true;
}

void toChar(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string out;
    const int type = sqlite3_value_type(argv[0]);
    if (argc == 1) {
        out = type == SQLITE_TEXT ? valueText(argv[0]) : numberText(sqlite3_value_double(argv[0]));
    } else {
        const std::string model = valueText(argv[1]);
        const bool ok = type == SQLITE_TEXT && looksLikeDate(valueText(argv[0]))
                            ? formatDate(valueText(argv[0]), model, out)
                            : formatNumber(sqlite3_value_double(argv[0]), model, out);
        if (!ok) {
            sqlite3_result_error(ctx, "ORA-01481: invalid number format model", -1);
            return;
        }
    }
    sqlite3_result_text(ctx, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// Whether a DECODE search value matches the expression: a null matches only a null; numbers
// compare by value, and a text against a number is read as a number first (the host converts
// to the search value's type); texts compare as they are.
bool decodeMatches(sqlite3_value *a, sqlite3_value *b)
{
    int ta = sqlite3_value_type(a);
    int tb = sqlite3_value_type(b);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL)
        return ta == tb;
    auto numeric = [](int t) { return t == SQLITE_INTEGER || t == SQLITE_FLOAT; };
    if (numeric(ta) != numeric(tb)) {
        ta = sqlite3_value_numeric_type(a);
        tb = sqlite3_value_numeric_type(b);
        if (numeric(ta) != numeric(tb))
            return false;
    }
    if (numeric(ta)) {
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER)
            return sqlite3_value_int64(a) == sqlite3_value_int64(b);
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    }
    const void *pa = ta == SQLITE_BLOB ? sqlite3_value_blob(a) : static_cast<const void *>(sqlite3_value_text(a));
    const void *pb = tb == SQLITE_BLOB ? sqlite3_value_blob(b) : static_cast<const void *>(sqlite3_value_text(b));
    const int na = sqlite3_value_bytes(a);
    return na == sqlite3_value_bytes(b) && (na == 0 || std::memcmp(pa, pb, static_cast<size_t>(na)) == 0);
}

// What DECODE becomes a CASE over: the number of the first search value matching the
// expression (argument 0), or null.
void decodeMatch(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int k = 1; k < argc; ++k) {
        if (decodeMatches(argv[0], argv[k])) {
            sqlite3_result_int(ctx, k);
            return;
        }
    }
    sqlite3_result_null(ctx);
}

// SUM as the host adds decimals: a compensated sum, given back in its decimal form of 15
// significant digits, so that adding amounts leaves no binary residue in the total. Only
// whole numbers keep an integer result. Serves as aggregate and as window function.
struct SumState {
    double sum;
    double compensation;
    sqlite3_int64 integerSum;
    sqlite3_int64 count;
    bool real;
};

// Neumaier: keep what the addition lost.
inline void sumCompensated(SumState &st, double x)
{
    const double t = st.sum + x;
    if (std::fabs(st.sum) >= std::fabs(x))
        st.compensation += (st.sum - t) + x;
    else
        st.compensation += (x - t) + st.sum;
    st.sum = t;
}

template <int sign>
void sumAdd(SumState &st, sqlite3_value *v)
{
    int type = sqlite3_value_type(v);
    if (type == SQLITE_FLOAT) { // amounts: the common case, read once
        st.count += sign;
        st.real = true;
        sumCompensated(st, sign * sqlite3_value_double(v));
        return;
    }
    if (type == SQLITE_TEXT || type == SQLITE_BLOB)
        type = sqlite3_value_numeric_type(v);
    if (type == SQLITE_NULL)
        return;
    st.count += sign;
    if (type == SQLITE_INTEGER && !st.real) {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        if (__builtin_add_overflow(st.integerSum, sign * i, &st.integerSum))
            st.real = true;
    } else {
        st.real = true;
    }
    sumCompensated(st, sign * sqlite3_value_double(v));
}

void sumResult(sqlite3_context *ctx, const SumState *st)
{
    if (!st || st->count <= 0) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!st->real) {
        sqlite3_result_int64(ctx, st->integerSum);
        return;
    }
    const double total = st->sum + st->compensation;
    if (std::fabs(total) >= 1e15 || !std::isfinite(total) || total == 0.0) {
        sqlite3_result_double(ctx, total == 0.0 ? 0.0 : total);
        return;
    }
    // scale to 15 integer digits and back: the same as the decimal form's digits for every
    // sum of amounts, without formatting text for each group
    const int digits = static_cast<int>(std::floor(std::log10(std::fabs(total))));
    const int scale = 14 - digits;
    if (scale >= 0 && scale <= 22) {
        static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const double p = kPow10[scale];
        sqlite3_result_double(ctx, std::round(total * p) / p);
        return;
    }
    sqlite3_result_double(ctx, ParseNumber(NumberText(total, 15)));
}

void sumStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *st = static_cast<SumState *>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
    if (st)
        sumAdd<1>(*st, argv[0]);
}

void sumInverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *st = static_cast<SumState *>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
    if (st)
        sumAdd<-1>(*st, argv[0]);
}

void sumValue(sqlite3_context *ctx)
{
    sumResult(ctx, static_cast<SumState *>(sqlite3_aggregate_context(ctx, 0)));
}

struct Routine {
    std::string name;
    int args;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
    bool deterministic;
};

// Whether the host database has the table of the window rights. A handle without the ORVIX
// schema, or one whose schema cannot be read now, keeps the routine: nothing tells it away.
bool hasRightsTable(sqlite3 *db)
{
    try {
        return TSqliteStatement(db, "SELECT 1 FROM orvix.sqlite_master WHERE type = 'table' AND name = 'USUARIO_FORMULARIO'")
            .Step();
    } catch (const db::EDatabaseError &) {
        return true;
    }
}

} // namespace

const std::vector<std::string> &RoutineNames()
{
    static const std::vector<std::string> names{
        "ORVIX.PERMISSAO_EMPRESA",
        "ORVIX.PERMISSAO_FORMULARIO",
        "ORVIX.PKG_ORVIX.GET_EMPRESA",
        "ORVIX.PKG_ORVIX.SET_EMPRESA",
        "ORVIX.SET_NLS_PARAMETERS",
        "ORVIX.PKG_ERRO.MENSAGEM_ERRO",
        "ORVIX_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA",
        "ORVIX_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA",
    };
    return names;
}

void RegisterRoutines(sqlite3 *db)
{
    using db::OracleDialect;
    const std::vector<Routine> routines{
        {OracleDialect::FunctionName("ORVIX.PERMISSAO_EMPRESA"), 1, permissaoEmpresa, false},
        {OracleDialect::FunctionName("ORVIX.PKG_ORVIX.GET_EMPRESA"), 0, getEmpresa, false},
        {OracleDialect::FunctionName("ORVIX.PKG_ORVIX.SET_EMPRESA"), 1, setEmpresa, false},
        {OracleDialect::FunctionName("ORVIX.SET_NLS_PARAMETERS"), 0, setNlsParameters, false},
        {OracleDialect::FunctionName("ORVIX_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"), 0,
         gravaInconsistencia, false},
        {OracleDialect::FunctionName("ORVIX_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"), 0,
         zeraInconsistencia, false},
        {OracleDialect::kSetRoleFunction, 2, setRole, false},
        {"USER", 0, user, false},
        {"SYSDATE", 0, sysdate, false},
        {"ROUND", 1, round, true},
        {"ROUND", 2, round, true},
        {"TRUNC", 1, trunc, true},
        {"TRUNC", 2, trunc, true},
        {"TO_CHAR", 1, toChar, true},
        {"TO_CHAR", 2, toChar, true},
        {OracleDialect::kDecodeMatchFunction, -1, decodeMatch, true},
        {"UPPER", 1, foldCase<true>, true},
        {"LOWER", 1, foldCase<false>, true},
    };
    db::CheckSqlite(db, sqlite3_create_window_function(db, "SUM", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                       sumStep, sumValue, sumValue, sumInverse, nullptr));
    const auto cache = std::make_shared<RoutineCache>(db);
    {
        CacheRegistry &r = registry();
        const std::lock_guard lock(r.mutex);
        // entries of connections closed since stay behind only as expired pointers; drop them
        std::erase_if(r.caches, [](const auto &entry) { return entry.second.expired(); });
        r.caches[db] = cache;
    }
    auto add = [&](const Routine &r) {
        const int flags = SQLITE_UTF8 | (r.deterministic ? SQLITE_DETERMINISTIC : 0);
        // the engine deletes the reference when the function goes, also when registering fails
        db::CheckSqlite(db, sqlite3_create_function_v2(db, r.name.c_str(), r.args, flags, new CacheRef(cache), r.fn,
                                                       nullptr, nullptr,
                                                       [](void *p) { delete static_cast<CacheRef *>(p); }));
    };
    for (const Routine &r : routines)
        add(r);
    // The window-rights routine reads USUARIO_FORMULARIO: a host database without that table
    // stands for a host database without the routine, so the routine is there only with its
    // table, and one that an earlier preparation registered goes once the table has gone.
    const Routine rights{OracleDialect::FunctionName("ORVIX.PERMISSAO_FORMULARIO"), 2, permissaoFormulario, false};
    if (hasRightsTable(db))
        add(rights);
    else
        db::CheckSqlite(db, sqlite3_create_function_v2(db, rights.name.c_str(), rights.args, SQLITE_UTF8, nullptr,
                                                       nullptr, nullptr, nullptr, nullptr));
}

void ReleaseRoutines(sqlite3 *db)
{
    CacheRegistry &r = registry();
    std::shared_ptr<RoutineCache> cache;
    {
        const std::lock_guard lock(r.mutex);
        const auto it = r.caches.find(db);
        if (it == r.caches.end())
            return;
        cache = it->second.lock();
    }
    if (cache)
        cache->finalizeStatements();
}

void CreateSessionTables(sqlite3 *db)
{
    db::ExecSqlite(db, "CREATE TEMP TABLE IF NOT EXISTS ORVIX_SESSAO (NOME TEXT PRIMARY KEY, VALOR);"
                       "CREATE TEMP TABLE IF NOT EXISTS DUAL (DUMMY TEXT);"
                       "INSERT INTO temp.DUAL (DUMMY) SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM temp.DUAL);");
}

} // namespace hostdb::detail
