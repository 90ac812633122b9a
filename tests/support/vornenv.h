#pragma once
// Vorn's side for the tests: a dialect-1 database holding the three tables
// this program writes (made from tests/support/vorn.sql), and a fake report
// viewer that records its arguments.
#include <QString>
#include <QStringList>
#include <memory>

namespace db { class Database; }

namespace testenv {

inline const QString kVornPassword = QStringLiteral("vornsenha");

// A fresh Vorn database at `dir`/vorn.fdb (copied from one made once per
// test process); returns its path. Its login is SYSDBA / kVornPassword.
QString freshVornDatabase(const QString &dir);
// Another connection to it: Vorn itself, or another workstation.
std::unique_ptr<db::Database> vornConnection(const QString &path);

// Puts the fake viewer into `folder` as "vorn_visualizador.exe".
void installFakeViewer(const QString &folder);
// The arguments the fake viewer in `folder` was started with, waiting for it
// to write them (it runs detached); null list when it never ran.
QStringList fakeViewerArguments(const QString &folder);

} // namespace testenv
