#pragma once
#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class Database;
class Transaction;
class Query;

enum class FieldType { Unknown, Integer, LargeInt, Float, String, Date, Time, DateTime, TextBlob, Blob, Boolean };

// What grids, exports and printouts read about a field; kept on the query by
// field name, so it survives closing and reopening.
struct FieldMeta
{
    QString displayLabel;   // empty: the field name
    bool visible = true;
    int displayWidth = 0;   // characters; 0: from the field's size
    int tag = 0;
    QString displayFormat;  // e.g. "dd/mm/yyyy" or "R$#,##0.00"
    // How a grid lines the value up in its cell; none: numbers to the
    // right, the rest to the left.
    Qt::Alignment alignment;
};

// A handle on one column of a query's current row.
class Field
{
public:
    Field(const Query *q, int index) : m_q(q), m_index(index) {}

    QString fieldName() const;
    FieldType dataType() const;
    int size() const;  // characters for text, 0 otherwise
    bool isCalculated() const;
    const FieldMeta &meta() const;
    QString displayLabel() const;

    bool isNull() const;
    QVariant value() const;          // null QVariant for NULL
    QString asString() const;        // "" for NULL; dates dd/mm/yyyy; decimal comma
    int asInteger() const;           // 0 for NULL
    qint64 asLargeInt() const;
    double asFloat() const;
    QDateTime asDateTime() const;    // invalid for NULL
    QDate asDate() const;
    bool asBoolean() const;
    QByteArray asBytes() const;      // blobs and text as stored bytes

    int index() const { return m_index; }

private:
    const Query *m_q;
    int m_index;
};

enum LocateOption { LocateCaseInsensitive = 1, LocatePartialKey = 2 };

// A statement with named parameters and a client-side row buffer. The SQL is
// held as numbered lines that callers may rewrite by index before opening.
// Rows are fetched as they are needed, so a large result costs what is read.
class Query
{
public:
    explicit Query(Transaction *tr = nullptr);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    void setName(const QString &name) { m_name = name; }
    QString name() const { return m_name; }

    void setTransaction(Transaction *tr);
    Transaction *transaction() const { return m_tr; }
    Database *database() const;

    // SQL lines. Changing them closes and unprepares the query; parameter
    // values are kept by name.
    void setSql(const QString &text);
    void setSqlLines(const QStringList &lines);
    const QStringList &sqlLines() const { return m_lines; }
    int sqlLineCount() const { return m_lines.size(); }
    QString sqlLine(int index) const;
    void setSqlLine(int index, const QString &text);  // throws DbError for a bad index
    void addSqlLine(const QString &text);
    void clearSql();
    QString sqlText() const;

    // Named parameters ":name"; one name may occur several times and takes
    // one value.
    QStringList paramNames() const;
    bool hasParam(const QString &name) const;
    void setParam(const QString &name, const QVariant &value);  // throws for an unknown name
    QVariant param(const QString &name) const;
    void clearParamValues();

    void prepare();
    bool prepared() const;
    // How the engine will read the rows ("PLAN (P ORDER IX_...)"), from the
    // statement as prepared now (it is prepared when it is not yet).
    QString plan();
    void unprepare();
    void open();
    // Opens the query with its first `skipped` rows left unread: the rows
    // after them come now from `rest`, a statement of the same select list
    // that yields the rows which follow those (with the query's values, and
    // `values` for names of its own). The unread rows keep their record
    // numbers and are read by the query's own statement the first time any
    // of them is looked at. The query stands on the first row that came. A
    // long list shown around a row far down opens so without reading all
    // that lies above it. The owner's beforeOpen is not run: the caller has
    // just set the lines and values both statements follow.
    void openSkipping(qint64 skipped, const QStringList &rest, const QHash<QString, QVariant> &values = {});
    // Rows counted among the fetched ones and not read yet (see openSkipping).
    qint64 unreadCount() const { return m_unread; }
    void close();
    bool active() const { return m_active; }
    // Runs a statement. One that returns a row (EXECUTE PROCEDURE,
    // INSERT ... RETURNING) leaves that row readable.
    void execSql();
    int rowsAffected() const { return m_rowsAffected; }

    // Navigation over the row buffer. Record numbers start at 1.
    bool isEmpty() const;
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void next();
    void prior();
    void last();
    int recNo() const;
    bool setRecNo(int recNo);  // clamps to the rows there are; false when empty
    int fetchedCount() const { return static_cast<int>(m_rowCount); }
    bool allFetched() const { return m_cursor == nullptr; }
    void fetchAll();
    // Buffers at least `count` rows (or all there are) without moving.
    void fetchTo(int count) { fetchUntil(qint64(count) - 1); }
    bool locate(const QString &fieldName, const QVariant &value, int options = 0);

    int fieldCount() const;
    int fieldIndex(const QString &name) const;  // -1 when absent
    Field field(const QString &name) const;     // throws DbError when absent
    Field field(int index) const;
    Field fieldByName(const QString &name) const { return field(name); }
    QVariant value(const QString &name) const { return field(name).value(); }
    // The value of a field on any fetched row (0-based), without moving.
    QVariant valueAt(int row, int fieldIndex) const;

    FieldMeta &fieldMeta(const QString &name);
    const FieldMeta *findFieldMeta(const QString &name) const;

    // Calculated fields: computed by onCalcFields for every row as it is
    // fetched; the handler writes them with setCalcValue.
    void addCalculatedField(const QString &name, FieldType type = FieldType::String);
    void setCalcValue(const QString &name, const QVariant &value);
    std::function<void(Query &)> onCalcFields;

    // The owner's handlers. beforeOpen runs before each open, whoever opens
    // the query (a lookup whose lines follow the logged user sets them there).
    std::function<void(Query &)> beforeOpen;
    std::function<void(Query &)> afterOpen;
    std::function<void(Query &)> afterScroll;

    // Further listeners (grids and lookups showing the query), called after
    // the owner's handler. The id removes one again.
    int listenAfterOpen(std::function<void(Query &)> listener);
    int listenAfterScroll(std::function<void(Query &)> listener);
    void unlisten(int id);
    // Runs the after-scroll handler and listeners, as a move would.
    void notifyScrolled() { scrolled(); }

private:
    friend class Field;
    friend class Transaction;
    friend class Database;
    struct Impl;
    struct Column;

    void parseSql();
    void ensurePrepared();
    void fetchUntil(qint64 row);  // fetches until `row` is buffered or the end
    // A statement of this query's transaction that no transaction closes or
    // detaches: this query ends it, after the cursor it lent.
    std::unique_ptr<Query> companion(const QStringList &lines, const QHash<QString, QVariant> &values) const;
    void readUnread();                                // the rows openSkipping left, now
    void calculate(qint64 row);                       // the calculated fields of one row
    const char *rowMessage(qint64 row) const;         // a row's message, read first if it was left unread
    bool fetchOne();
    void closeCursor();
    void dropHandles();
    // Lets go of the statement and forgets the database it was prepared on:
    // that database or transaction is going away (or the query moves to
    // another database), so nothing may point at it afterwards.
    void detachDatabase();
    void scrolled();
    // Runs one public operation: a DbError leaving it names this query and
    // the operation in DbError::where() ("Qy_Lista.open"), or the field too
    // ("Qy_Lista.NOME.asInteger").
    template <typename F>
    auto named(const char *operation, F &&f) const -> decltype(f());
    template <typename F>
    auto named(int column, const char *operation, F &&f) const -> decltype(f());
    QString where(const QString &operation) const;
    QVariant decode(qint64 row, int column) const;
    // Straight from the row buffer for the common column kinds; false when
    // the column needs the general path.
    bool fastText(int column, QString *out) const;
    bool fastInteger(int column, qint64 *out) const;
    const char *currentCell(int column) const;  // null for NULL or no row
    static bool isPlainText(const Column &c);
    static bool isWholeNumber(const Column &c);
    static QString textOf(const Column &c, const char *p);
    static qint64 integerOf(const Column &c, const char *p);
    qint64 currentRow() const { return m_calcRow >= 0 ? m_calcRow : m_cur; }
    void openCursor(bool executeOnly);

    QString m_name;
    Transaction *m_tr = nullptr;
    QStringList m_lines;
    QString m_fbSql;                 // with '?' in place of the names
    QStringList m_paramOrder;        // name of each '?', in order
    QHash<QString, QVariant> m_params;
    std::unique_ptr<Impl> m_impl;
    void *m_cursor = nullptr;        // Firebird::IResultSet*, of m_rest's statement after openSkipping
    std::unique_ptr<Query> m_rest;   // the statement the rows after the unread ones come from
    qint64 m_unread = 0;             // the first rows, room kept in the buffer, not read yet
    bool m_active = false;
    bool m_eof = true;
    bool m_bof = true;
    qint64 m_cur = -1;
    qint64 m_rowCount = 0;
    qint64 m_calcRow = -1;
    int m_rowsAffected = 0;
    QHash<QString, FieldMeta> m_meta;
    std::vector<std::pair<QString, FieldType>> m_calcDefs;
    std::vector<std::vector<QVariant>> m_calcValues;
    struct Listener { int id; bool onOpen; std::function<void(Query &)> fn; };
    std::vector<Listener> m_listeners;
    int m_nextListener = 1;
    void opened();
};

} // namespace db
