#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace schema {

// Names of the scripts of the database definition, in the order they run.
QStringList scriptNames();
QString scriptText(const QString &name);

// The tables the definition creates, in upper case: what makes a database a
// practice database of this program.
QStringList tableNames();

// A column as the definition declares it. `kind` is one of INTEGER, SMALLINT,
// BIGINT, NUMERIC, FLOAT, DOUBLE, DATE, TIME, TIMESTAMP, CHAR, VARCHAR, TEXT
// (a text blob) and BLOB (a binary one); `length` is the characters of CHAR
// and VARCHAR, 0 otherwise.
struct Column
{
    QString name;
    QString kind;
    int length = 0;
};

// The columns of every table the definition creates, read from its scripts,
// by table name (upper case), in the order declared.
QMap<QString, QList<Column>> tableColumns();

// The tables the program makes itself, as the definition has them, in a
// practice made before they existed: a practice may lack them.
QStringList tablesMadeWhenMissing();

// Creates a new, empty practice database (embedded path or "host:/path") and
// runs the whole definition into it: tables, keys, defaults, seed rows and
// procedures.
void createPracticeDatabase(const QString &databaseName, const QString &user, const QString &password);

} // namespace schema
