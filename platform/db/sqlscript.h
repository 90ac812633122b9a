#pragma once
#include <QStringList>

namespace db {

class Database;

// Splits a script in isql's form: statements end with the current terminator
// (";" until a "SET TERM x ;" changes it); whole-line "--" comments are skipped.
QStringList splitSqlScript(const QString &script);

// Runs every statement of the script, each committed at once.
void runSqlScript(Database &database, const QString &script);

} // namespace db
