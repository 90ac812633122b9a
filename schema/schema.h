#pragma once
#include <QString>
#include <QStringList>

namespace schema {

// Names of the scripts of the database definition, in the order they run.
QStringList scriptNames();
QString scriptText(const QString &name);

// The tables the definition creates, in upper case: what makes a database a
// practice database of this program.
QStringList tableNames();

// Creates a new, empty practice database (embedded path or "host:/path") and
// runs the whole definition into it: tables, keys, defaults, seed rows and
// procedures.
void createPracticeDatabase(const QString &databaseName, const QString &user, const QString &password);

} // namespace schema
