/*
 * Runs SQL statements through the Firebird object API and keeps each result as raw output
 * messages, one per row, in one growing buffer, turning a cell into a QVariant only when it is
 * read. A Query replaces named ":param" markers with positional ones, prepares the statement on
 * its transaction's attachment, binds parameters in an input message typed after each QVariant,
 * and fetches rows only as navigation, lookups or reads reach them. A statement handle is used
 * only while the database is connected and in the generation it was prepared under; otherwise its
 * handles are let go locally, without a server call. openSkipping lets a list stand on a row count
 * whose first messages are filled later by readUnread. Field reads one column, or calculated
 * field, of the query's current row.
 */
#include "platform/db/query.h"
#include "platform/db/cp1252.h"
#include "platform/db/database.h"
#include "platform/db/fbapi.h"
#include "platform/db/transaction.h"
#include <QLocale>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace Firebird;

namespace db {

// Where one output column sits in every row message, read from the output metadata at prepare
// time: offset locates the value and nullOffset its null indicator.
struct Query::Column
{
    QString name;
    unsigned fbType = 0;  // without the nullable bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    // A text column in charset 1 (octets) is returned as a QByteArray rather than decoded to a
    // QString.
    unsigned charset = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    // Set by fieldTypeOf from fbType, scale and subType: an SQL_LONG with scale -2 becomes Float.
    FieldType type = FieldType::Unknown;
};

// The fetched rows, message after message. Grows with realloc (large blocks
// move without copying) and keeps its memory across reopening, so a list that
// is reloaded again and again does not fault its pages in each time.
class RowBuffer
{
public:
    RowBuffer() = default;
    // The buffer owns memory from malloc/realloc and frees it in the destructor, so copying is
    // disabled to keep a single owner.
    RowBuffer(const RowBuffer &) = delete;
    RowBuffer &operator=(const RowBuffer &) = delete;
    ~RowBuffer() { std::free(m_data); }

    char *data() { return m_data; }
    const char *data() const { return m_data; }
    size_t size() const { return m_size; }
    // Only the size drops; the capacity stays allocated for the next open.
    void clear() { m_size = 0; }
    // Makes room for `n` bytes (contents beyond the old size are undefined).
    void resize(size_t n)
    {
        if (n > m_cap) {
            // Growth at least doubles, with a floor of 4096 bytes: from empty, 300 bytes gets
            // 4096; at 4096, a request for 4500 gets 8192; a request above double the capacity
            // gets exactly its own size.
            const size_t cap = std::max<size_t>({n, m_cap * 2, 4096});
            // realloc keeps the rows already fetched when the block moves; m_data is replaced only
            // on success, so a failed growth leaves the old block owned and intact.
            char *p = static_cast<char *>(std::realloc(m_data, cap));
            if (!p)
                throw std::bad_alloc();
            m_data = p;
            m_cap = cap;
        }
        // Shrinking only moves the size: fetchOne uses this to take back the slot of a row that
        // never came.
        m_size = n;
    }
    // Gives memory back when a large result is closed.
    void trim()
    {
        // Only a capacity above 64 MiB (64 << 20 bytes) is freed; anything smaller is kept for the
        // next open.
        if (m_cap > (size_t(64) << 20)) {
            std::free(m_data);
            m_data = nullptr;
            m_cap = m_size = 0;
        }
    }

private:
    char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_cap = 0;
};

// The Firebird handles and fetched data of one Query. generation is the database generation the
// statement was prepared under; prepared() compares it with the database's current one to tell a
// usable statement from one of an earlier attachment.
struct Query::Impl
{
    IStatement *stmt = nullptr;
    unsigned generation = 0;
    Database *db = nullptr;
    bool hasCursor = false;
    std::vector<Column> columns;
    unsigned msgLen = 0;
    IMessageMetadata *outMeta = nullptr;
    RowBuffer rows;
    // Blob contents are read from the server once per cell and kept here: with 5 columns, row 3
    // column 2 has key 17. Cleared whenever the rows are replaced or closed.
    QHash<qint64, QByteArray> blobCache;  // key: row * columns + column

    // Frees the statement on the server, for use while the attachment it was prepared on is still
    // the live one.
    void release()
    {
        if (outMeta) {
            outMeta->release();
            outMeta = nullptr;
        }
        if (stmt) {
            // fb::quietly reports failure rather than throwing; when free() did not succeed, the
            // reference is released locally instead.
            if (!fb::quietly([&](ThrowStatusWrapper &st) { stmt->free(&st); }))
                stmt->release();
            stmt = nullptr;
        }
        // The column layout and message length belong to the statement, so they go with it and are
        // read again at the next prepare.
        columns.clear();
        msgLen = 0;
    }
    // The attachment is gone: let go of the handles without asking the server.
    void drop()
    {
        // Same as release() but without asking the server, for an attachment that is disconnected
        // or of an older generation.
        if (outMeta) {
            outMeta->release();
            outMeta = nullptr;
        }
        if (stmt) {
            stmt->release();
            stmt = nullptr;
        }
        columns.clear();
        msgLen = 0;
    }
};

namespace {

// Maps a Firebird type, with the nullable bit already cleared, to FieldType. Integers with a
// negative scale map to Float because decode() turns them into doubles; a blob of subtype 1 is
// text.
FieldType fieldTypeOf(unsigned fbType, int scale, int subType)
{
    switch (fbType) {
    case SQL_SHORT:
    case SQL_LONG: return scale < 0 ? FieldType::Float : FieldType::Integer;
    case SQL_INT64: return scale < 0 ? FieldType::Float : FieldType::LargeInt;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return FieldType::Float;
    case SQL_TEXT:
    case SQL_VARYING: return FieldType::String;
    case SQL_TIMESTAMP: return FieldType::DateTime;
    case SQL_TYPE_DATE: return FieldType::Date;
    case SQL_TYPE_TIME: return FieldType::Time;
    case SQL_BLOB: return subType == 1 ? FieldType::TextBlob : FieldType::Blob;
    case SQL_BOOLEAN: return FieldType::Boolean;
    default: return FieldType::Unknown;
    }
}

// Splits Firebird's encoded date into its parts through the client utility interface.
QDate decodeDate(ISC_DATE d)
{
    unsigned y = 0, m = 0, day = 0;
    fb::util()->decodeDate(d, &y, &m, &day);
    return QDate(int(y), int(m), int(day));
}

QTime decodeTime(ISC_TIME t)
{
    unsigned h = 0, mi = 0, s = 0, frac = 0;
    fb::util()->decodeTime(t, &h, &mi, &s, &frac);
    // Firebird time fractions are ten-thousandths of a second; dividing by 10 gives milliseconds,
    // so 12345 becomes 1234 ms and the last digit is dropped.
    return QTime(int(h), int(mi), int(s), int(frac / 10));
}

ISC_DATE encodeDate(const QDate &d) { return fb::util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())); }
ISC_TIME encodeTime(const QTime &t)
{
    // The reverse of decodeTime: milliseconds times 10, so 1234 ms is stored as 12340.
    return fb::util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()), unsigned(t.msec() * 10));
}

// Applies a negative decimal scale by dividing once per digit: 12345 with scale -2 gives 123.45. A
// scale of zero or more leaves the value as it is, since the loop then runs no times.
double scaled(qint64 v, int scale)
{
    double r = double(v);
    for (int i = 0; i < -scale; ++i)
        r /= 10.0;
    return r;
}

// CHAR and VARCHAR; whether they hold text or bytes is decided by their charset elsewhere.
bool isCharText(unsigned fbType) { return fbType == SQL_TEXT || fbType == SQL_VARYING; }

} // namespace

// Names the query in error messages: its own name when set, else the first 40 characters of its
// SQL with whitespace collapsed, then the operation, as in "Query(select nome from
// paciente).open".
QString Query::where(const QString &operation) const
{
    // A query nobody named is known by the start of its statement.
    QString who = m_name;
    if (who.isEmpty())
        who = QStringLiteral("Query(") + sqlText().simplified().left(40) + QLatin1Char(')');
    return who + QLatin1Char('.') + operation;
}

// Runs f and, when it throws a DbError, stamps that same object with the query and operation
// before rethrowing it; other exceptions pass through unmarked. The return type is f's own.
template <typename F>
auto Query::named(const char *operation, F &&f) const -> decltype(f())
{
    try {
        return f();
    } catch (DbError &e) {
        e.setWhere(where(QString::fromLatin1(operation)));
        throw;
    }
}

// As the other named(), but the place includes the field: its name when the index is in range,
// else the bare number, as in "Query(...).NOME.value".
template <typename F>
auto Query::named(int column, const char *operation, F &&f) const -> decltype(f())
{
    try {
        return f();
    } catch (DbError &e) {
        const QString field = column >= 0 && column < fieldCount() ? Field(this, column).fieldName() : QString::number(column);
        e.setWhere(where(field + QLatin1Char('.') + QString::fromLatin1(operation)));
        throw;
    }
}

// Text that can be decoded straight from the row message: CHAR or VARCHAR in any charset but 1
// (octets).
bool Query::isPlainText(const Column &c) { return isCharText(c.fbType) && c.charset != 1; }

// Integer columns without scale, whose value integerOf can read directly; scaled ones are decimals
// and go through decode().
bool Query::isWholeNumber(const Column &c)
{
    return (c.fbType == SQL_SHORT || c.fbType == SQL_LONG || c.fbType == SQL_INT64) && c.scale == 0;
}

// CHAR values come without their padding.
QString Query::textOf(const Column &c, const char *p)
{
    // A VARCHAR begins with a 2-byte length followed by that many bytes; a CHAR fills its declared
    // length, so "ABC  " with length 5 yields "ABC". Both go through decodeCp1252.
    if (c.fbType == SQL_VARYING) {
        ISC_USHORT len;
        std::memcpy(&len, p, sizeof len);
        return decodeCp1252(p + sizeof len, len);
    }
    int len = int(c.length);
    while (len > 0 && p[len - 1] == ' ')
        --len;
    return decodeCp1252(p, len);
}

// Reads the integer in the width of its SQL type, copying with memcpy so nothing is assumed of p's
// alignment. Any type other than SHORT or LONG is read as 64 bits, so only integer columns may be
// passed.
qint64 Query::integerOf(const Column &c, const char *p)
{
    switch (c.fbType) {
    case SQL_SHORT: { short v; std::memcpy(&v, p, sizeof v); return v; }
    case SQL_LONG: { ISC_LONG v; std::memcpy(&v, p, sizeof v); return v; }
    default: { ISC_INT64 v; std::memcpy(&v, p, sizeof v); return v; }
    }
}

namespace {

// A pattern (of LIKE, CONTAINING, STARTING WITH) holds wildcards and escape
// characters besides the text searched for, so it may be longer than the
// column it is matched against, whose length the engine would otherwise give
// the parameter ("string right truncation"). Such a parameter gets a length
// of its own; a longer one is refused in words when it is bound.
const char *const kPatternParam = "cast(? as varchar(1000))";

// Whether a parameter stands after LIKE, CONTAINING or STARTING [WITH]. lastWord skips trailing
// blanks and takes the run of letters before them, upper-cased: for "where nome starting with "
// the last word is WITH, and the one before it STARTING, so the answer is true.
bool isPatternPlace(const QString &before)
{
    auto lastWord = [](const QString &text, int *start) {
        int end = text.size();
        while (end > 0 && text.at(end - 1).isSpace())
            --end;
        int begin = end;
        while (begin > 0 && text.at(begin - 1).isLetter())
            --begin;
        *start = begin;
        return text.mid(begin, end - begin).toUpper();
    };
    int start = 0;
    const QString word = lastWord(before, &start);
    if (word == QLatin1String("LIKE") || word == QLatin1String("CONTAINING") || word == QLatin1String("STARTING"))
        return true;
    // start now holds where WITH began, so the second lastWord looks only at the text before it.
    return word == QLatin1String("WITH") && lastWord(before.left(start), &start) == QLatin1String("STARTING");
}

// Names of parameters are found outside string literals, quoted identifiers
// and comments.
void splitParams(const QString &sql, QString &out, QStringList &order)
{
    // Builds the SQL sent to the engine, each :name replaced by "?" or by the pattern cast, and
    // lists the upper-cased names in order of appearance, repeats included, since each "?" is its
    // own positional parameter: "a = :ID or b = :id" gives [ID, ID].
    out.clear();
    order.clear();
    out.reserve(sql.size());
    const int n = sql.size();
    for (int i = 0; i < n;) {
        const QChar c = sql.at(i);
        // A quoted span runs to its closing quote, a doubled quote being an escaped one ('it''s'),
        // and is copied unchanged, so a colon inside it is not a parameter. An unclosed quote runs
        // to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            int j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0) j = n;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') || sql.at(j) == QLatin1Char('$')))
                ++j;
            order << sql.mid(i + 1, j - i - 1).toUpper();
            // isPatternPlace looks at the text already written out, so a parameter after LIKE gets
            // the cast with a length of its own.
            out += isPatternPlace(out) ? QLatin1String(kPatternParam) : QLatin1String("?");
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
}

} // namespace

// setTransaction registers the new query with tr.
Query::Query(Transaction *tr) : m_impl(std::make_unique<Impl>()) { setTransaction(tr); }

// Closes the result first, then frees the statement on the server only while its attachment is
// connected and in the generation it was prepared under; otherwise its handles are let go locally.
Query::~Query()
{
    try {
        close();
    } catch (...) {
        // A destructor must not throw; what could not be closed goes with the query.
        qWarning("%s: the query could not be closed", qPrintable(where(QStringLiteral("close"))));
    }
    if (m_impl->db && m_impl->db->connected() && m_impl->generation == m_impl->db->generation())
        m_impl->release();
    else
        m_impl->drop();
    // Pairs with the attachQuery of setTransaction.
    if (m_tr)
        m_tr->detachQuery(this);
}

// Any change of transaction closes the open result, since its rows and cursor belong to the old
// one.
void Query::setTransaction(Transaction *tr)
{
    if (tr == m_tr)
        return;
    close();
    // A statement belongs to the attachment it was prepared on.
    if (!tr || tr->defaultDatabase() != m_impl->db)
        detachDatabase();
    if (m_tr)
        m_tr->detachQuery(this);
    m_tr = tr;
    if (m_tr)
        m_tr->attachQuery(this);
}

Database *Query::database() const { return m_tr ? m_tr->defaultDatabase() : nullptr; }

// The SQL is kept as lines split on '\n', which sqlLine and setSqlLine address by index.
void Query::setSql(const QString &text) { setSqlLines(text.split(QLatin1Char('\n'))); }

// Every change of the text first closes and unprepares, since the statement and its column layout
// belong to the old text, then finds the parameters again.
void Query::setSqlLines(const QStringList &lines)
{
    close();
    unprepare();
    m_lines = lines;
    parseSql();
}

QString Query::sqlLine(int index) const
{
    return named("sqlLine", [&]() -> QString {
        if (index < 0 || index >= m_lines.size())
            throw DbError(QStringLiteral("Índice de linha SQL fora da faixa: %1").arg(index));
        return m_lines.at(index);
    });
}

void Query::setSqlLine(int index, const QString &text)
{
    // The index is checked before anything is closed, so an out-of-range index leaves the query
    // open and prepared as it was.
    return named("setSqlLine", [&]() -> void {
        if (index < 0 || index >= m_lines.size())
            throw DbError(QStringLiteral("Índice de linha SQL fora da faixa: %1").arg(index));
        close();
        unprepare();
        m_lines[index] = text;
        parseSql();
    });
}

void Query::addSqlLine(const QString &text)
{
    close();
    unprepare();
    m_lines << text;
    parseSql();
}

void Query::clearSql() { setSqlLines({}); }

QString Query::sqlText() const { return m_lines.join(QLatin1Char('\n')); }

// Run on every change of the text: m_fbSql is what prepare() sends and m_paramOrder names its
// positional parameters.
void Query::parseSql() { splitParams(sqlText(), m_fbSql, m_paramOrder); }

// Each name once, in the order of its first appearance, though m_paramOrder repeats a name for
// each of its places.
QStringList Query::paramNames() const
{
    QStringList out;
    for (const QString &n : m_paramOrder)
        if (!out.contains(n))
            out << n;
    return out;
}

// Names are compared upper-cased, so ":id" in the SQL and "Id" here are the same.
bool Query::hasParam(const QString &name) const { return m_paramOrder.contains(name.toUpper()); }

// Only names found in the SQL are accepted; one never set is bound as null by openCursor.
void Query::setParam(const QString &name, const QVariant &value)
{
    return named("setParam", [&]() -> void {
        const QString key = name.toUpper();
        if (!m_paramOrder.contains(key))
            throw DbError(QStringLiteral("Parâmetro não encontrado: %1").arg(name));
        m_params.insert(key, value);
    });
}

QVariant Query::param(const QString &name) const { return m_params.value(name.toUpper()); }

void Query::clearParamValues() { m_params.clear(); }

// A statement of an earlier database generation, or of a disconnected database, reads as not
// prepared and is prepared again before use.
bool Query::prepared() const
{
    return m_impl->stmt && m_impl->db && m_impl->db->connected() && m_impl->generation == m_impl->db->generation();
}

// Prepares m_fbSql on the default database of the transaction and records the output layout that
// decode() and the row buffer rely on.
void Query::prepare()
{
    return named("prepare", [&]() -> void {
        if (prepared())
            return;
        // A statement left over from another generation is let go locally before the new one is
        // prepared.
        if (m_impl->stmt)
            m_impl->drop();
        if (!m_tr)
            throw DbError(QStringLiteral("Consulta sem transação."));
        Database *dbase = database();
        if (!dbase)
            throw DbError(QStringLiteral("Consulta sem banco de dados."));
        // The transaction is started first because prepare takes its handle.
        m_tr->start();
        // The SQL with its "?" markers is encoded for the database before it is sent.
        const QByteArray sql = dbase->encodeText(m_fbSql);
        Impl &im = *m_impl;
        // PREPARE_PREFETCH_METADATA asks for the statement's metadata with the prepare.
        im.stmt = fb::call([&](ThrowStatusWrapper &st) {
            return dbase->attachment()->prepare(&st, m_tr->handle(), 0, sql.constData(), unsigned(dbase->sqlDialect()),
                                                IStatement::PREPARE_PREFETCH_METADATA);
        });
        im.db = dbase;
        im.generation = dbase->generation();
        fb::call([&](ThrowStatusWrapper &st) {
            im.hasCursor = (im.stmt->getFlags(&st) & IStatement::FLAG_HAS_CURSOR) != 0;
            im.outMeta = im.stmt->getOutputMetadata(&st);
            const unsigned count = im.outMeta->getCount(&st);
            im.msgLen = im.outMeta->getMessageLength(&st);
            im.columns.resize(count);
            for (unsigned i = 0; i < count; ++i) {
                Column &c = im.columns[i];
                const char *alias = im.outMeta->getAlias(&st, i);
                // The alias names the column when set (a "select count(*) as total" gives TOTAL),
                // otherwise the field name; surrounding blanks are trimmed.
                c.name = QString::fromUtf8(alias && *alias ? alias : im.outMeta->getField(&st, i)).trimmed();
                // Nullability is read per row from nullOffset, so the nullable bit is cleared and
                // comparisons see the base type.
                c.fbType = im.outMeta->getType(&st, i) & ~1u;
                c.subType = im.outMeta->getSubType(&st, i);
                c.scale = im.outMeta->getScale(&st, i);
                c.length = im.outMeta->getLength(&st, i);
                c.charset = im.outMeta->getCharSet(&st, i);
                c.offset = im.outMeta->getOffset(&st, i);
                c.nullOffset = im.outMeta->getNullOffset(&st, i);
                c.type = fieldTypeOf(c.fbType, c.scale, c.subType);
            }
        });
    });
}

// Prepares when needed and returns the engine's plan in its short form, trimmed, or an empty
// string when it gives none.
QString Query::plan()
{
    return named("plan", [&]() -> QString {
        ensurePrepared();
        const char *text = fb::call([&](ThrowStatusWrapper &st) { return m_impl->stmt->getPlan(&st, false); });
        return text ? QString::fromUtf8(text).trimmed() : QString();
    });
}

// Closes an open result, then frees the statement on the server when it is still usable, or lets
// it go locally when not.
void Query::unprepare()
{
    if (m_active)
        close();
    if (m_impl->stmt) {
        if (prepared())
            m_impl->release();
        else
            m_impl->drop();
    }
}

// Prepares only when prepared() finds the statement missing or stale, and calls start() on the
// transaction on every call, before each execution.
void Query::ensurePrepared()
{
    if (!prepared())
        prepare();
    m_tr->start();
}

// Binds the parameters and runs the statement. The input message is built by retyping the server's
// own metadata after each QVariant: integers as BIGINT, doubles as DOUBLE PRECISION, text as
// VARCHAR of exactly its byte length. executeOnly runs a statement that has a cursor without
// opening one.
void Query::openCursor(bool executeOnly)
{
    ensurePrepared();
    Impl &im = *m_impl;
    IAttachment *att = im.db->attachment();
    ITransaction *tra = m_tr->handle();

    fb::call([&](ThrowStatusWrapper &st) {
        fb::Ref<IMessageMetadata> serverIn(im.stmt->getInputMetadata(&st));
        const unsigned n = serverIn->getCount(&st);
        // Each "?" in m_fbSql has one name in m_paramOrder; a different count from the engine
        // stops the execution before any value is bound.
        if (n != unsigned(m_paramOrder.size()))
            throw DbError(QStringLiteral("Número de parâmetros não confere com o comando."));
        fb::Ref<IMetadataBuilder> builder(serverIn->getBuilder(&st));
        std::vector<QVariant> values(n);
        std::vector<QByteArray> bytes(n);
        for (unsigned i = 0; i < n; ++i) {
            // A name never given a value reads as an invalid QVariant and is bound as null.
            const QVariant v = m_params.value(m_paramOrder.at(int(i)));
            values[i] = v;
            const unsigned serverType = serverIn->getType(&st, i) & ~1u;
            // Nulls and blob parameters keep the server's type, made nullable; a blob's value is
            // written into a new blob further on.
            if (v.isNull() || !v.isValid() || serverType == SQL_BLOB) {
                builder->setType(&st, i, serverType | 1u);
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::Short:
                // Every integer kind goes as BIGINT with scale 0.
                builder->setType(&st, i, SQL_INT64 | 1u);
                builder->setLength(&st, i, sizeof(ISC_INT64));
                builder->setScale(&st, i, 0);
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                builder->setType(&st, i, SQL_DOUBLE | 1u);
                builder->setLength(&st, i, sizeof(double));
                builder->setScale(&st, i, 0);
                break;
            case QMetaType::Bool:
                // A bool goes as BOOLEAN only where the server expects one; elsewhere as 1 or 0 in
                // a BIGINT.
                if (serverType == SQL_BOOLEAN) {
                    builder->setType(&st, i, SQL_BOOLEAN | 1u);
                    builder->setLength(&st, i, 1);
                } else {
                    builder->setType(&st, i, SQL_INT64 | 1u);
                    builder->setLength(&st, i, sizeof(ISC_INT64));
                    builder->setScale(&st, i, 0);
                }
                break;
            case QMetaType::QDate:
                // Dialect 3 has a DATE type; under an older dialect the date goes as a timestamp,
                // filled at the start of its day by the SQL_TIMESTAMP case.
                if (im.db->sqlDialect() >= 3) {
                    builder->setType(&st, i, SQL_TYPE_DATE | 1u);
                    builder->setLength(&st, i, sizeof(ISC_DATE));
                } else {
                    builder->setType(&st, i, SQL_TIMESTAMP | 1u);
                    builder->setLength(&st, i, sizeof(ISC_TIMESTAMP));
                }
                break;
            case QMetaType::QDateTime:
                builder->setType(&st, i, SQL_TIMESTAMP | 1u);
                builder->setLength(&st, i, sizeof(ISC_TIMESTAMP));
                break;
            case QMetaType::QTime:
                builder->setType(&st, i, SQL_TYPE_TIME | 1u);
                builder->setLength(&st, i, sizeof(ISC_TIME));
                break;
            // Bytes go as VARCHAR in charset 1 (octets). The declared length is at least 1 even
            // for an empty array; the real length goes in the VARCHAR's prefix.
            case QMetaType::QByteArray:
                bytes[i] = v.toByteArray();
                builder->setType(&st, i, SQL_VARYING | 1u);
                builder->setCharSet(&st, i, 1 /* OCTETS */);
                builder->setLength(&st, i, unsigned(std::max<qsizetype>(1, bytes[i].size())));
                break;
            default: {
                // Any other type is sent as the text of toString(), encoded for the database.
                bytes[i] = encodeForDatabase(v.toString());
                if (isCharText(serverType) && serverIn->getCharSet(&st, i) != 1 /* OCTETS */) {
                    // Refused in words here rather than by the engine's
                    // "string right truncation"; trailing blanks the engine
                    // drops itself.
                    qsizetype used = bytes[i].size();
                    // Trailing blanks do not count: "ABC  " for a 3-byte column passes, "ABCD" is
                    // refused with the limit in the message. The limit is the server's length for
                    // the parameter.
                    while (used > 0 && bytes[i].at(used - 1) == ' ')
                        --used;
                    const unsigned limite = serverIn->getLength(&st, i);
                    if (used > qsizetype(limite))
                        throw DbError(QStringLiteral("Texto longo demais: %1 caracteres, e o campo aceita no máximo %2.")
                                          .arg(used)
                                          .arg(limite));
                }
                builder->setType(&st, i, SQL_VARYING | 1u);
                builder->setSubType(&st, i, 0);
                // Text for a text parameter keeps that parameter's charset; for any other server
                // type it goes in charset 0.
                builder->setCharSet(&st, i, isCharText(serverType) ? serverIn->getCharSet(&st, i) : 0);
                builder->setLength(&st, i, unsigned(std::max<qsizetype>(1, bytes[i].size())));
                break;
            }
            }
        }
        fb::Ref<IMessageMetadata> inMeta(builder->getMetadata(&st));
        // The message is zero-filled with 8 spare bytes, so a null only needs its indicator set.
        std::vector<char> inBuf(inMeta->getMessageLength(&st) + 8, 0);
        for (unsigned i = 0; i < n; ++i) {
            char *field = inBuf.data() + inMeta->getOffset(&st, i);
            short *isNull = reinterpret_cast<short *>(inBuf.data() + inMeta->getNullOffset(&st, i));
            const QVariant &v = values[i];
            // Firebird reads an indicator of -1 as null and 0 as a value present.
            if (v.isNull() || !v.isValid()) {
                *isNull = -1;
                continue;
            }
            *isNull = 0;
            const unsigned type = inMeta->getType(&st, i) & ~1u;
            switch (type) {
            case SQL_INT64: {
                // A bool bound to a BIGINT is stored as 1 or 0.
                const ISC_INT64 x = v.typeId() == QMetaType::Bool ? (v.toBool() ? 1 : 0) : v.toLongLong();
                std::memcpy(field, &x, sizeof x);
                break;
            }
            case SQL_DOUBLE: {
                const double x = v.toDouble();
                std::memcpy(field, &x, sizeof x);
                break;
            }
            case SQL_BOOLEAN: *reinterpret_cast<FB_BOOLEAN *>(field) = v.toBool() ? FB_TRUE : FB_FALSE; break;
            case SQL_TYPE_DATE: {
                const ISC_DATE d = encodeDate(v.toDate());
                std::memcpy(field, &d, sizeof d);
                break;
            }
            case SQL_TYPE_TIME: {
                const ISC_TIME t = encodeTime(v.toTime());
                std::memcpy(field, &t, sizeof t);
                break;
            }
            case SQL_TIMESTAMP: {
                // A QDate reaching a timestamp, as under dialect 1 or 2, starts at midnight of its
                // day.
                const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
                ISC_TIMESTAMP ts;
                ts.timestamp_date = encodeDate(dt.date());
                ts.timestamp_time = encodeTime(dt.time());
                std::memcpy(field, &ts, sizeof ts);
                break;
            }
            case SQL_VARYING: {
                const QByteArray &b = bytes[i];
                const ISC_USHORT len = ISC_USHORT(b.size());
                std::memcpy(field, &len, sizeof len);
                std::memcpy(field + sizeof len, b.constData(), size_t(b.size()));
                break;
            }
            // The blob is created in the statement's transaction and filled in segments of 32768
            // bytes; the field then carries its id. Byte arrays go as they are, anything else as
            // its text encoded for the database.
            case SQL_BLOB: {
                QByteArray data;
                if (v.typeId() == QMetaType::QByteArray)
                    data = v.toByteArray();
                else
                    data = encodeForDatabase(v.toString());
                ISC_QUAD id;
                fb::Ref<IBlob> blob(att->createBlob(&st, tra, &id, 0, nullptr));
                for (qsizetype pos = 0; pos < data.size(); pos += 32768) {
                    const unsigned chunk = unsigned(std::min<qsizetype>(32768, data.size() - pos));
                    blob->putSegment(&st, chunk, data.constData() + pos);
                }
                blob->close(&st);
                blob.p = nullptr;  // close releases it
                std::memcpy(field, &id, sizeof id);
                break;
            }
            default:
                // The message above is built only of the types handled here.
                throw DbError(QStringLiteral("Tipo de parâmetro não suportado: %1").arg(m_paramOrder.at(int(i))));
            }
        }

        // A new execution discards the previous rows, cached blobs and calculated values.
        im.rows.clear();
        im.blobCache.clear();
        m_calcValues.clear();
        m_rowCount = 0;
        m_unread = 0;
        // Three paths: a statement with a cursor opens it and fetchOne reads rows later; one with
        // no output only runs and counts affected rows; one with output but no cursor gets its
        // single row straight into the buffer as row 0.
        if (im.hasCursor && !executeOnly) {
            m_cursor = im.stmt->openCursor(&st, tra, inMeta.get(), inBuf.data(), im.outMeta, 0);
        } else if (im.columns.empty()) {
            im.stmt->execute(&st, tra, inMeta.get(), inBuf.data(), nullptr, nullptr);
            m_rowsAffected = int(im.stmt->getAffectedRecords(&st));
        } else {
            im.rows.resize(im.msgLen);
            im.stmt->execute(&st, tra, inMeta.get(), inBuf.data(), im.outMeta, im.rows.data());
            m_rowsAffected = int(im.stmt->getAffectedRecords(&st));
            m_rowCount = 1;
            if (!m_calcDefs.empty()) {
                // Calculated values are held as one vector per fetched row, sized to the
                // calculated fields and filled by onCalcFields.
                m_calcValues.emplace_back(m_calcDefs.size());
                calculate(0);
            }
        }
    });
}

// An open query is left as it is; beforeOpen runs before the statement does and may still change
// its SQL or parameters.
void Query::open()
{
    return named("open", [&]() -> void {
        if (m_active)
            return;
        if (beforeOpen)
            beforeOpen(*this);
        openCursor(false);
        if (!m_impl->hasCursor && m_impl->columns.empty())
            throw DbError(QStringLiteral("O comando não retorna registros."));
        m_active = true;
        try {
            // Some errors only surface at the first fetch (a lock conflict of
            // SELECT ... WITH LOCK): the query is then not open, so the caller's
            // next open() runs the statement again instead of returning at once.
            fetchUntil(0);
        } catch (...) {
            close();
            throw;
        }
        // Positions on the first row, or on -1 with eof set when empty, then calls afterOpen and
        // the open listeners before the scroll ones.
        m_cur = m_rowCount > 0 ? 0 : -1;
        m_bof = true;
        m_eof = m_rowCount == 0;
        opened();
        scrolled();
    });
}

// Builds a second statement on this query's transaction from `lines`; each parameter takes its
// value from `values` when named there, else from this query's. Its rows go into this query's
// buffer, so the output layout must match column by column.
std::unique_ptr<Query> Query::companion(const QStringList &lines, const QHash<QString, QVariant> &values) const
{
    auto q = std::make_unique<Query>();
    q->m_tr = m_tr;  // not attached: its life is this query's
    q->setSqlLines(lines);
    for (const QString &name : q->paramNames())
        q->m_params.insert(name, values.contains(name) ? values.value(name) : m_params.value(name));
    q->prepare();
    // Rows of either statement go in one buffer: the same layout or nothing.
    const Impl &a = *m_impl;
    const Impl &b = *q->m_impl;
    bool same = a.msgLen == b.msgLen && a.columns.size() == b.columns.size();
    for (size_t i = 0; same && i < a.columns.size(); ++i)
        same = a.columns[i].fbType == b.columns[i].fbType && a.columns[i].offset == b.columns[i].offset &&
               a.columns[i].nullOffset == b.columns[i].nullOffset && a.columns[i].length == b.columns[i].length;
    if (!same)
        throw DbError(QStringLiteral("As duas partes da consulta não têm as mesmas colunas."));
    return q;
}

// Opens a list whose first `skipped` rows are not read: a companion statement of `rest` supplies
// the rows after them through a cursor lent to this query, and readUnread() fills the skipped
// slots at their first use. With skipped 1000 and msgLen 200, 200000 bytes are set aside.
void Query::openSkipping(qint64 skipped, const QStringList &rest, const QHash<QString, QVariant> &values)
{
    return named("openSkipping", [&]() -> void {
        close();
        ensurePrepared();
        // Names are upper-cased to match the keys of m_paramOrder.
        QHash<QString, QVariant> own;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            own.insert(it.key().toUpper(), it.value());
        std::unique_ptr<Query> restQuery = companion(rest, own);
        restQuery->openCursor(false);
        m_rest = std::move(restQuery);
        // The cursor stays a handle of m_rest's statement; closeCursor closes it before dropping
        // m_rest.
        m_cursor = std::exchange(m_rest->m_cursor, nullptr);
        Impl &im = *m_impl;
        im.rows.clear();
        im.blobCache.clear();
        m_calcValues.clear();
        // Room for the unread rows, not written: the memory is taken only
        // when they are read.
        skipped = std::max<qint64>(0, skipped);
        im.rows.resize(size_t(skipped) * im.msgLen);
        if (!m_calcDefs.empty())
            m_calcValues.resize(size_t(skipped), std::vector<QVariant>(m_calcDefs.size()));
        m_rowCount = m_unread = skipped;
        m_active = true;
        try {
            fetchUntil(skipped);
        } catch (...) {
            close();
            throw;
        }
        // Lands on the first row after the skipped ones: with skipped 1000 and more rows to come,
        // row 1000; when rest returned nothing, row 999. bof holds only at row 0.
        m_cur = m_rowCount > 0 ? std::min(skipped, m_rowCount - 1) : -1;
        m_bof = m_cur <= 0;
        m_eof = m_rowCount == 0;
        opened();
        scrolled();
    });
}

// Fills the skipped rows by running this query's own full SQL again as a companion and fetching
// its first n rows into their slots. m_unread is zeroed first, so rowMessage calls made meanwhile,
// or by the calculations after, do not come back here.
void Query::readUnread()
{
    const qint64 n = std::exchange(m_unread, 0);
    Impl &im = *m_impl;
    qint64 row = 0;
    try {
        std::unique_ptr<Query> head = companion(m_lines, {});
        head->openCursor(false);
        auto *cursor = static_cast<IResultSet *>(head->m_cursor);
        // Each row is fetched straight into its own slot of the buffer.
        auto fetch = [&](ThrowStatusWrapper &st) { return cursor->fetchNext(&st, im.rows.data() + size_t(row) * im.msgLen); };
        while (row < n && fb::call(fetch) == IStatus::RESULT_OK)
            ++row;
        head->close();
    } catch (const std::exception &e) {
        // Read from a painting grid, where nothing can answer: the rows stay
        // empty until the list is loaded again (a lost connection reloads it).
        qWarning("%s: %s", qPrintable(where(QStringLiteral("read"))), e.what());
    }
    // Read by the whole statement, a row deleted above since the count
    // brings the first rows after them once more, and one added drops the
    // last above them until the next load: the list as it stands, never a
    // row of no one. Only a list that lost more rows than it had above them
    // ends them empty.
    for (qint64 r = row; r < n; ++r)
        for (const Column &c : im.columns)
            *reinterpret_cast<short *>(im.rows.data() + size_t(r) * im.msgLen + c.nullOffset) = -1;
    // The calculated values of the skipped rows were sized by openSkipping and are computed only
    // now that their rows are in the buffer.
    if (!m_calcDefs.empty())
        for (qint64 r = 0; r < n; ++r)
            calculate(r);
}

// m_calcRow holds the row being computed while onCalcFields runs and is -1 again afterwards,
// whether it returned or threw.
void Query::calculate(qint64 row)
{
    if (!onCalcFields)
        return;
    m_calcRow = row;
    try {
        onCalcFields(*this);
    } catch (...) {
        m_calcRow = -1;
        throw;
    }
    m_calcRow = -1;
}

// The first access to any skipped row reads all of them.
const char *Query::rowMessage(qint64 row) const
{
    if (row < m_unread)
        const_cast<Query *>(this)->readUnread();
    return m_impl->rows.data() + size_t(row) * m_impl->msgLen;
}

// Each listener gets the next id, for unlisten; the flag sends it open events or scroll events.
int Query::listenAfterOpen(std::function<void(Query &)> listener)
{
    m_listeners.push_back({m_nextListener, true, std::move(listener)});
    return m_nextListener++;
}

int Query::listenAfterScroll(std::function<void(Query &)> listener)
{
    m_listeners.push_back({m_nextListener, false, std::move(listener)});
    return m_nextListener++;
}

void Query::unlisten(int id)
{
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                     [id](const Listener &l) { return l.id == id; }),
                      m_listeners.end());
}

// afterOpen runs before the listeners registered for opening.
void Query::opened()
{
    if (afterOpen)
        afterOpen(*this);
    // A listener may remove itself: walk a copy.
    const auto listeners = m_listeners;
    for (const Listener &l : listeners)
        if (l.onOpen)
            l.fn(*this);
}

// A statement with a cursor is opened as a query. Otherwise it runs once: one with a single output
// row leaves the query active on that row, one without output leaves it closed with only
// rowsAffected set.
void Query::execSql()
{
    return named("execSql", [&]() -> void {
        close();
        m_rowsAffected = 0;
        // A statement already prepared as a cursor statement goes to open() without this call's
        // ensurePrepared.
        if (m_impl->stmt && prepared() && m_impl->hasCursor) {
            open();
            return;
        }
        ensurePrepared();
        if (m_impl->hasCursor) {
            open();
            return;
        }
        openCursor(true);
        if (m_rowCount > 0) {
            m_active = true;
            m_cur = 0;
            m_bof = true;
            m_eof = false;
        }
    });
}

// The member is cleared before the close, so a failed close is not tried again; the reference is
// then released locally.
void Query::closeCursor()
{
    if (m_cursor) {
        auto *cursor = static_cast<IResultSet *>(m_cursor);
        m_cursor = nullptr;
        if (!fb::quietly([&](ThrowStatusWrapper &st) { cursor->close(&st); }))
            cursor->release();
    }
    // The statement a lent cursor came from goes after it.
    m_rest.reset();
}

// Drops the result but keeps the statement prepared; trim() gives back a buffer only when it is
// above 64 MiB.
void Query::close()
{
    closeCursor();
    m_active = false;
    m_impl->rows.clear();
    m_impl->rows.trim();
    m_impl->blobCache.clear();
    m_calcValues.clear();
    m_rowCount = 0;
    m_unread = 0;
    m_cur = -1;
    m_eof = m_bof = true;
}

// The cursor is released without a server close, then the statement is let go, and db is cleared
// so the next prepare uses the database of the current transaction.
void Query::detachDatabase()
{
    if (m_cursor) {
        static_cast<IResultSet *>(m_cursor)->release();
        m_cursor = nullptr;
    }
    close();
    if (m_impl->stmt) {
        if (prepared())
            m_impl->release();
        else
            m_impl->drop();
    }
    m_impl->db = nullptr;
}

// Lets go of every handle without asking the server, leaving the query closed and unprepared.
void Query::dropHandles()
{
    if (m_cursor) {
        static_cast<IResultSet *>(m_cursor)->release();
        m_cursor = nullptr;
    }
    close();
    m_impl->drop();
}

// Grows the buffer by one message and fetches into it. At the end of data or on an error the slot
// is taken back and the cursor closed, so later calls return false at once.
bool Query::fetchOne()
{
    if (!m_cursor)
        return false;
    Impl &im = *m_impl;
    auto *cursor = static_cast<IResultSet *>(m_cursor);
    const size_t at = size_t(m_rowCount) * im.msgLen;
    im.rows.resize(at + im.msgLen);
    int r = IStatus::RESULT_NO_DATA;
    try {
        r = fb::call([&](ThrowStatusWrapper &st) { return cursor->fetchNext(&st, im.rows.data() + at); });
    } catch (...) {
        // A row the engine fails to produce (a lost connection, a value it
        // cannot compute) ends the reading: the rows that came stay, and no
        // later fetch asks the broken cursor again.
        im.rows.resize(at);
        closeCursor();
        throw;
    }
    if (r != IStatus::RESULT_OK) {
        im.rows.resize(at);
        closeCursor();
        return false;
    }
    ++m_rowCount;
    if (!m_calcDefs.empty()) {
        m_calcValues.emplace_back(m_calcDefs.size());
        calculate(m_rowCount - 1);
    }
    return true;
}

// Reads until the row of index `row` exists or the cursor ends: fetchUntil(0) reads the first row
// only.
void Query::fetchUntil(qint64 row)
{
    while (m_rowCount <= row && fetchOne()) {
    }
}

void Query::fetchAll()
{
    return named("fetchAll", [&]() -> void {
        while (fetchOne()) {
        }
    });
}

bool Query::isEmpty() const { return !m_active || m_rowCount == 0; }

void Query::scrolled()
{
    if (afterScroll)
        afterScroll(*this);
    const auto listeners = m_listeners;
    for (const Listener &l : listeners)
        if (!l.onOpen)
            l.fn(*this);
}

// Row 0 is already fetched at open, so no fetch is needed here.
void Query::first()
{
    return named("first", [&]() -> void {
        if (!m_active)
            throw DbError(QStringLiteral("Consulta fechada."));
        m_cur = m_rowCount > 0 ? 0 : -1;
        m_bof = true;
        m_eof = m_rowCount == 0;
        scrolled();
    });
}

// Fetches one row more only when the next is not yet read; past the last row only eof is set and
// no scroll is reported.
void Query::next()
{
    return named("next", [&]() -> void {
        if (!m_active)
            throw DbError(QStringLiteral("Consulta fechada."));
        fetchUntil(m_cur + 1);
        if (m_cur + 1 < m_rowCount) {
            ++m_cur;
            m_bof = false;
            m_eof = false;
            scrolled();
        } else {
            m_eof = true;
        }
    });
}

// Every row before the current one is already in the buffer, so no fetch is needed.
void Query::prior()
{
    return named("prior", [&]() -> void {
        if (!m_active)
            throw DbError(QStringLiteral("Consulta fechada."));
        if (m_cur > 0) {
            --m_cur;
            m_eof = false;
            m_bof = false;
            scrolled();
        } else {
            m_bof = true;
        }
    });
}

// Reads the whole remaining result before moving to its last row.
void Query::last()
{
    return named("last", [&]() -> void {
        if (!m_active)
            throw DbError(QStringLiteral("Consulta fechada."));
        fetchAll();
        m_cur = m_rowCount - 1;
        m_eof = true;
        m_bof = m_rowCount == 0;
        scrolled();
    });
}

// One-based; 0 when closed or with no current row.
int Query::recNo() const { return m_active && m_cur >= 0 ? int(m_cur + 1) : 0; }

// A number past the end goes to the last row: with 10 rows, setRecNo(50) fetches everything and
// lands on row 10, returning true. Below 1 it clamps to the first row.
bool Query::setRecNo(int recNo)
{
    return named("setRecNo", [&]() -> bool {
        if (!m_active)
            return false;
        fetchUntil(recNo - 1);
        if (m_rowCount == 0)
            return false;
        m_cur = std::clamp<qint64>(recNo - 1, 0, m_rowCount - 1);
        m_bof = m_eof = false;
        scrolled();
        return true;
    });
}

// Scans from the first row, fetching as it goes, and compares by the column's type.
bool Query::locate(const QString &fieldName, const QVariant &value, int options)
{
    return named("locate", [&]() -> bool {
        if (!m_active)
            return false;
        const int col = fieldIndex(fieldName);
        if (col < 0)
            throw DbError(QStringLiteral("Campo não encontrado: %1").arg(fieldName));
        const Qt::CaseSensitivity cs = (options & LocateCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const FieldType type = field(col).dataType();
        for (qint64 row = 0;; ++row) {
            fetchUntil(row);
            if (row >= m_rowCount)
                return false;
            const QVariant v = valueAt(int(row), col);
            bool match = false;
            // A null matches only a null.
            if (v.isNull() || value.isNull()) {
                match = v.isNull() && value.isNull();
            } else if (type == FieldType::Integer || type == FieldType::LargeInt) {
                bool ok = false;
                // A numeric column matches a value that converts: "12" finds 12, while "abc"
                // matches no row.
                const qint64 want = value.toLongLong(&ok);
                match = ok && v.toLongLong() == want;
            } else if (type == FieldType::Float) {
                bool ok = false;
                const double want = value.toDouble(&ok);
                match = ok && v.toDouble() == want;
            } else if (type == FieldType::Date || type == FieldType::DateTime || type == FieldType::Time) {
                // Dates match as equal variants, or as equal date-times when the row's value
                // converts to a valid one.
                match = v == value || (v.toDateTime().isValid() && v.toDateTime() == value.toDateTime());
            } else {
                const QString have = v.toString();
                const QString want = value.toString();
                // With LocatePartialKey, "Ana" finds "Ana Maria"; case is ignored only with
                // LocateCaseInsensitive.
                match = (options & LocatePartialKey) ? have.startsWith(want, cs) : have.compare(want, cs) == 0;
            }
            if (match) {
                m_cur = row;
                m_bof = m_eof = false;
                scrolled();
                return true;
            }
        }
    });
}

// Calculated fields are numbered after the SQL columns: with 4 columns and 2 calculated fields,
// they are 4 and 5.
int Query::fieldCount() const { return int(m_impl->columns.size() + m_calcDefs.size()); }

// Case-insensitive, SQL columns first, so a column hides a calculated field of the same name.
int Query::fieldIndex(const QString &name) const
{
    const auto &cols = m_impl->columns;
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    for (size_t i = 0; i < m_calcDefs.size(); ++i)
        if (m_calcDefs[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return int(cols.size() + i);
    return -1;
}

Field Query::field(const QString &name) const
{
    return named("field", [&]() -> Field {
        const int i = fieldIndex(name);
        if (i < 0)
            throw DbError(QStringLiteral("Campo não encontrado: %1").arg(name));
        return Field(this, i);
    });
}

Field Query::field(int index) const
{
    return named("field", [&]() -> Field {
        if (index < 0 || index >= fieldCount())
            throw DbError(QStringLiteral("Índice de campo fora da faixa: %1").arg(index));
        return Field(this, index);
    });
}

// Creates the entry on first use; keys are upper-cased names.
FieldMeta &Query::fieldMeta(const QString &name) { return m_meta[name.toUpper()]; }

const FieldMeta *Query::findFieldMeta(const QString &name) const
{
    auto it = m_meta.constFind(name.toUpper());
    return it == m_meta.constEnd() ? nullptr : &it.value();
}

// Adding a field closes the query, since the per-row vectors of calculated values are sized as
// rows are fetched.
void Query::addCalculatedField(const QString &name, FieldType type)
{
    close();
    m_calcDefs.emplace_back(name.toUpper(), type);
}

// Writes to the current row's calculated value.
void Query::setCalcValue(const QString &name, const QVariant &value)
{
    return named("setCalcValue", [&]() -> void {
        const int i = fieldIndex(name) - int(m_impl->columns.size());
        if (i < 0 || i >= int(m_calcDefs.size()))
            throw DbError(QStringLiteral("Campo calculado não encontrado: %1").arg(name));
        const qint64 row = currentRow();
        if (row < 0 || row >= qint64(m_calcValues.size()))
            throw DbError(QStringLiteral("Nenhum registro corrente."));
        m_calcValues[size_t(row)][size_t(i)] = value;
    });
}

QVariant Query::valueAt(int row, int column) const
{
    if (!m_active && m_rowCount == 0)
        return {};
    // A field the query lacks (fieldIndex gives -1) has no value, as a row
    // it lacks has none.
    if (row < 0 || row >= m_rowCount || column < 0)
        return {};
    const int nCols = int(m_impl->columns.size());
    if (column >= nCols) {
        // Calculated values of skipped rows exist only once readUnread has run.
        if (row < m_unread)
            const_cast<Query *>(this)->readUnread();
        const size_t c = size_t(column - nCols);
        if (size_t(row) < m_calcValues.size() && c < m_calcValues[size_t(row)].size())
            return m_calcValues[size_t(row)][c];
        return {};
    }
    return decode(row, column);
}

// Reads one stored column of one row from its message; the row is read first when it is still
// among the skipped ones.
QVariant Query::decode(qint64 row, int column) const
{
    const Impl &im = *m_impl;
    const Column &c = im.columns[size_t(column)];
    const char *msg = rowMessage(row);
    // A non-zero indicator gives a null QVariant with no type.
    if (*reinterpret_cast<const short *>(msg + c.nullOffset))
        return QVariant(QMetaType(static_cast<QMetaType::Type>(QMetaType::UnknownType)));
    const char *p = msg + c.offset;
    switch (c.fbType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const qint64 v = integerOf(c, p);
        // A scaled integer becomes a double (a stored 12345 with scale -2 is 123.45); SMALLINT and
        // INTEGER become int, BIGINT qint64.
        if (c.scale < 0)
            return QVariant(scaled(v, c.scale));
        return c.fbType == SQL_INT64 ? QVariant(v) : QVariant(int(v));
    }
    case SQL_FLOAT: { float v; std::memcpy(&v, p, sizeof v); return QVariant(double(v)); }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: { double v; std::memcpy(&v, p, sizeof v); return QVariant(v); }
    case SQL_TEXT:
        // A CHAR in octets is returned whole, at its full declared length, padding included.
        if (c.charset == 1)
            return QVariant(QByteArray(p, int(c.length)));
        return QVariant(textOf(c, p));
    case SQL_VARYING:
        if (c.charset == 1) {
            ISC_USHORT len; std::memcpy(&len, p, sizeof len);
            return QVariant(QByteArray(p + sizeof len, len));
        }
        return QVariant(textOf(c, p));
    case SQL_TYPE_DATE: { ISC_DATE d; std::memcpy(&d, p, sizeof d); return QVariant(decodeDate(d)); }
    case SQL_TYPE_TIME: { ISC_TIME t; std::memcpy(&t, p, sizeof t); return QVariant(decodeTime(t)); }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts; std::memcpy(&ts, p, sizeof ts);
        return QVariant(QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time)));
    }
    case SQL_BOOLEAN: return QVariant(*reinterpret_cast<const FB_BOOLEAN *>(p) != 0);
    case SQL_BLOB: {
        // Blob cells are cached per row and column; one not yet cached is read by its id, which
        // needs the transaction active and the database connected.
        const qint64 key = row * qint64(im.columns.size()) + column;
        QByteArray data;
        auto it = im.blobCache.constFind(key);
        if (it != im.blobCache.constEnd()) {
            data = it.value();
        } else {
            if (!m_tr || !m_tr->active() || !im.db || !im.db->connected())
                throw DbError(QStringLiteral("Campo blob lido fora da transação."));
            ISC_QUAD id; std::memcpy(&id, p, sizeof id);
            data = fb::call([&](ThrowStatusWrapper &st) {
                QByteArray out;
                fb::Ref<IBlob> blob(im.db->attachment()->openBlob(&st, m_tr->handle(), &id, 0, nullptr));
                char buf[32768];
                for (;;) {
                    unsigned got = 0;
                    const int r = blob->getSegment(&st, sizeof buf, buf, &got);
                    if (r == IStatus::RESULT_NO_DATA)
                        break;
                    out.append(buf, qsizetype(got));
                }
                blob->close(&st);
                blob.p = nullptr;
                return out;
            });
            const_cast<Impl &>(im).blobCache.insert(key, data);
        }
        // Subtype 1 is decoded as text; any other blob is returned as bytes.
        if (c.subType == 1)
            return QVariant(decodeCp1252(data));
        return QVariant(data);
    }
    default:
        return {};
    }
}

// A pointer to a column's bytes in the current row's message, or nullptr when there is no current
// row or the value is null. Callers pass only SQL columns, not calculated fields.
const char *Query::currentCell(int column) const
{
    const Impl &im = *m_impl;
    const qint64 row = currentRow();
    if (row < 0 || row >= m_rowCount)
        return nullptr;
    const Column &c = im.columns[size_t(column)];
    const char *msg = rowMessage(row);
    if (*reinterpret_cast<const short *>(msg + c.nullOffset))
        return nullptr;
    return msg + c.offset;
}

// Reads plain text without building a QVariant; false tells the caller to take the general path. A
// null gives an empty string.
bool Query::fastText(int column, QString *out) const
{
    if (column >= int(m_impl->columns.size()) || !isPlainText(m_impl->columns[size_t(column)]))
        return false;
    const char *p = currentCell(column);
    *out = p ? textOf(m_impl->columns[size_t(column)], p) : QString();
    return true;
}

// Reads an unscaled integer without building a QVariant; a null gives 0, as asLargeInt gives for
// null.
bool Query::fastInteger(int column, qint64 *out) const
{
    if (column >= int(m_impl->columns.size()) || !isWholeNumber(m_impl->columns[size_t(column)]))
        return false;
    const char *p = currentCell(column);
    *out = p ? integerOf(m_impl->columns[size_t(column)], p) : 0;
    return true;
}

// ---------------------------------------------------------------- Field

QString Field::fieldName() const
{
    // An index past the SQL columns names a calculated field.
    const auto &cols = m_q->m_impl->columns;
    if (m_index < int(cols.size()))
        return cols[size_t(m_index)].name;
    return m_q->m_calcDefs[size_t(m_index) - cols.size()].first;
}

FieldType Field::dataType() const
{
    const auto &cols = m_q->m_impl->columns;
    if (m_index < int(cols.size()))
        return cols[size_t(m_index)].type;
    return m_q->m_calcDefs[size_t(m_index) - cols.size()].second;
}

// The metadata length for a String column; 0 for any other type and for calculated fields.
int Field::size() const
{
    const auto &cols = m_q->m_impl->columns;
    if (m_index < int(cols.size()) && cols[size_t(m_index)].type == FieldType::String)
        return int(cols[size_t(m_index)].length);
    return 0;
}

bool Field::isCalculated() const { return m_index >= int(m_q->m_impl->columns.size()); }

// A field without metadata shares one empty FieldMeta.
const FieldMeta &Field::meta() const
{
    static const FieldMeta none;
    const FieldMeta *m = m_q->findFieldMeta(fieldName());
    return m ? *m : none;
}

QString Field::displayLabel() const
{
    const QString label = meta().displayLabel;
    return label.isEmpty() ? fieldName() : label;
}

// Null when there is no current row; errors name this field.
QVariant Field::value() const
{
    return m_q->named(m_index, "value", [&]() -> QVariant {
        const qint64 row = m_q->currentRow();
        if (row < 0)
            return {};
        return m_q->valueAt(int(row), m_index);
    });
}

bool Field::isNull() const { return value().isNull(); }

// Doubles take 15 significant digits in the shortest form with a decimal comma, so 1234.5 becomes
// "1234,5". Date-times at midnight show the date alone.
QString Field::asString() const
{
    QString fast;
    if (m_q->fastText(m_index, &fast))
        return fast;
    const QVariant v = value();
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double: {
        // Shortest exact text, with the decimal comma of the practice's locale.
        QString s = QString::number(v.toDouble(), 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    // Booleans read as "True" or "False".
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray: return decodeCp1252(v.toByteArray());
    default: return v.toString();
    }
}

int Field::asInteger() const { return int(asLargeInt()); }

// Doubles round to the nearest integer, halves away from zero (2.5 gives 3); strings are trimmed
// and parsed, so " 42 " gives 42 and "4a" throws; null gives 0.
qint64 Field::asLargeInt() const
{
    return m_q->named(m_index, "asLargeInt", [&]() -> qint64 {
        qint64 fast = 0;
        if (m_q->fastInteger(m_index, &fast))
            return fast;
        const QVariant v = value();
        if (v.isNull())
            return 0;
        if (v.typeId() == QMetaType::Double)
            return qint64(std::llround(v.toDouble()));
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            const qint64 r = v.toString().trimmed().toLongLong(&ok);
            if (!ok)
                throw DbError(QStringLiteral("'%1' não é um valor inteiro válido").arg(v.toString()));
            return r;
        }
        return v.toLongLong();
    });
}

// Strings accept a decimal comma: "3,5" gives 3.5; text that is not a number throws; null gives
// 0.0.
double Field::asFloat() const
{
    return m_q->named(m_index, "asFloat", [&]() -> double {
        const QVariant v = value();
        if (v.isNull())
            return 0.0;
        if (v.typeId() == QMetaType::QString) {
            QString s = v.toString().trimmed();
            s.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double r = s.toDouble(&ok);
            if (!ok)
                throw DbError(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(v.toString()));
            return r;
        }
        return v.toDouble();
    });
}

// A date alone starts at midnight; a time alone is placed on 30/12/1899.
QDateTime Field::asDateTime() const
{
    return m_q->named(m_index, "asDateTime", [&]() -> QDateTime {
        const QVariant v = value();
        if (v.isNull())
            return {};
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().startOfDay();
        if (v.typeId() == QMetaType::QTime)
            return QDateTime(QDate(1899, 12, 30), v.toTime());
        return v.toDateTime();
    });
}

QDate Field::asDate() const { return asDateTime().date(); }

// A string is true only when it is "S" or "true", in any case; null is false.
bool Field::asBoolean() const
{
    const QVariant v = value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString)
        return v.toString().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0 ||
               v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return v.toBool();
}

// Values that are not bytes go through asString and then encodeCp1252.
QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return encodeCp1252(asString());
}

} // namespace db
