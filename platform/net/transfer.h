#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class QFile;

namespace net {

// How a transfer logs in and how long it may take. The account is given to
// the library apart from the address, so it never shows in an address, a log
// or a process list.
struct Options
{
    QString user;
    QString password;
    int timeoutMs = 60000;   // connection and idle time limit
    bool requireTls = false; // FTP: refuse a server that cannot encrypt the session
};

struct Result
{
    bool ok = false;
    QByteArray data;   // the body, for fetch()
    qint64 bytes = 0;  // bytes received
    QString error;
};

// Called as blocks arrive: bytes received so far and the total when known (else 0).
using Progress = std::function<void(qint64 received, qint64 total)>;

// Fetches an address (http, https, ftp, ftps, file) into memory.
Result fetch(const QString &url, const Options &options, const Progress &progress = Progress());
// Downloads an address into `file`, open for writing (the caller makes it,
// under a name nobody can plant a link at, and moves it into place).
Result download(const QString &url, QFile *file, const Options &options, const Progress &progress = Progress());

// One line of an FTP folder listing.
struct ListingEntry
{
    QString name;
    qint64 size = 0;
    bool folder = false;
};

// Parses an FTP "LIST" answer in the Unix ("-rw-r--r-- 1 u g 123 Jan 1 10:00 name")
// or the MS-DOS ("01-31-19 10:00AM 123 name" / "<DIR>") form; other lines are skipped.
QList<ListingEntry> parseListing(const QByteArray &listing);

} // namespace net
