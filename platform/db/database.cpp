/*
 * Manages one Firebird attachment. `open` builds the connection parameters, attaches through the
 * dispatcher and bumps a generation counter. For a local file it also records the file's device
 * and inode, so `fileChanged` can compare them later. `close` rolls back the active transactions
 * on its list, drops their handles and detaches; `forceClose` drops handles and detaches without
 * any rollback, swallowing a failing detach; `reconnect` is `forceClose` then `open`. The list is
 * kept through `attachTransaction` and `detachTransaction`, and the destructor unhooks each listed
 * transaction and its queries. Static helpers create or drop a database on a short-lived
 * attachment.
 */
#include "platform/db/database.h"
#include "platform/db/engine.h"
#include "platform/db/fbapi.h"
#include "platform/db/transaction.h"
#include "platform/db/query.h"
#include "platform/db/cp1252.h"
#include <QFile>
#include <algorithm>
#include <ibase.h>
#include <sys/stat.h>

using namespace Firebird;

namespace db {

namespace {

// Returns a parameter buffer the caller must dispose. An empty charset inserts no lc_ctype item at
// all, rather than an empty one.
IXpbBuilder *connectionParams(ThrowStatusWrapper &st, const QString &user, const QString &password,
                              const QString &charset, int dialect)
{
    IXpbBuilder *dpb = fb::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, user.toUtf8().constData());
    dpb->insertString(&st, isc_dpb_password, password.toUtf8().constData());
    if (!charset.isEmpty())
        dpb->insertString(&st, isc_dpb_lc_ctype, charset.toLatin1().constData());
    dpb->insertInt(&st, isc_dpb_sql_dialect, dialect);
    return dpb;
}

// A name this process's own engine opens: a plain path, not "host:/path" or
// "host/port:/path" (a drive letter "C:" has one character before its colon).
bool isLocalPath(const QString &name)
{
    // Worked cases: "C:\data\x.fdb" has its colon at index 1, so it is local. "srv:/data/x.fdb"
    // has it at 3, so it is remote. A name with no colon gives -1, so it is local.
    return name.indexOf(QLatin1Char(':')) <= 1;
}

// Returns false when stat fails (missing file, no access), leaving both outputs untouched.
bool identityOf(const QString &path, dev_t *device, ino_t *inode)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *device = st.st_dev;
    *inode = st.st_ino;
    return true;
}

} // namespace

Database::Database() = default;

Database::~Database()
{
    // A destructor must not let an exception escape, so a throwing rollback or detach falls back
    // to dropping the attachment without asking the server.
    try {
        close();
    } catch (...) {
        forceClose();
    }
    // Transactions and queries may outlive this object: none keeps a pointer
    // to it.
    for (Transaction *t : m_transactions) {
        for (Query *q : t->m_queries)
            q->detachDatabase();
        t->m_db = nullptr;
    }
}

void Database::open()
{
    // Opening twice is a no-op, so neither callback runs without a real new attachment.
    if (m_att)
        return;
    // Runs before the name check, so the callback may be what supplies the name.
    if (beforeConnect)
        beforeConnect(*this);
    if (m_name.isEmpty())
        throw DbError(QStringLiteral("Nome do banco de dados não informado."));
    m_att = fb::call([&](ThrowStatusWrapper &st) {
        IXpbBuilder *dpb = connectionParams(st, m_user, m_password, m_charset, m_dialect);
        // The guards dispose the builder and release the provider when the lambda leaves,
        // including when attachDatabase throws.
        struct Guard { IXpbBuilder *p; ~Guard() { p->dispose(); } } guard{dpb};
        IProvider *prov = fb::master()->getDispatcher();
        struct PGuard { IProvider *p; ~PGuard() { p->release(); } } pguard{prov};
        const QByteArray name = m_name.toLocal8Bit();
        return prov->attachDatabase(&st, name.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    });
    // Not reached if the attach throws, so the counter moves only when an attachment actually
    // opened, the first included.
    ++m_generation;
    dev_t device = 0;
    ino_t inode = 0;
    // A remote name, or a file stat cannot see, leaves m_fileKnown false, and fileChanged then
    // answers false.
    m_fileKnown = isLocalPath(m_name) && identityOf(m_name, &device, &inode);
    m_fileDevice = static_cast<quint64>(device);
    m_fileInode = static_cast<quint64>(inode);
    // m_att is already set here, so the callback can run statements on the new connection.
    if (afterConnect)
        afterConnect(*this);
}

void Database::close()
{
    if (!m_att)
        return;
    // Iterates a copy, so the loop stays valid even if a rollback changes m_transactions.
    for (Transaction *t : std::vector<Transaction *>(m_transactions))
        if (t->active())
            t->rollback();
    // m_att is cleared before the detach call, so a detach that throws still leaves the object
    // closed and a second close does nothing.
    dropHandles();
    IAttachment *att = m_att;
    m_att = nullptr;
    fb::call([&](ThrowStatusWrapper &st) { att->detach(&st); });
}

void Database::forceClose()
{
    if (!m_att)
        return;
    dropHandles();
    IAttachment *att = m_att;
    m_att = nullptr;
    // When detach fails, the interface is released locally instead, so it is never leaked.
    if (!fb::quietly([&](ThrowStatusWrapper &st) { att->detach(&st); }))
        att->release();
}

void Database::dropHandles()
{
    for (Transaction *t : m_transactions)
        t->dropHandle();
}

void Database::reconnect()
{
    // forceClose asks the server nothing, so it succeeds even when the old connection is gone.
    // Pending work is not rolled back; only the handles are dropped.
    forceClose();
    open();
}

bool Database::fileChanged() const
{
    if (!m_att || !m_fileKnown)
        return false;
    dev_t device = 0;
    ino_t inode = 0;
    // A file that can no longer be stat'ed counts as changed. A file replaced by a copy under the
    // same name has a different inode and counts as changed too.
    if (!identityOf(m_name, &device, &inode))
        return true;
    return static_cast<quint64>(device) != m_fileDevice || static_cast<quint64>(inode) != m_fileInode;
}

bool Database::ping()
{
    if (!m_att)
        return false;
    // Any error from ping reads as a dead attachment; the error itself is dropped.
    return fb::quietly([&](ThrowStatusWrapper &st) { m_att->ping(&st); });
}

void Database::executeImmediate(const QString &sql, Transaction *tr)
{
    // A caller's transaction is started and left open, so committing it stays the caller's job.
    if (tr) {
        tr->start();
        fb::call([&](ThrowStatusWrapper &st) {
            m_att->execute(&st, tr->handle(), 0, encodeText(sql).constData(), m_dialect, nullptr, nullptr, nullptr, nullptr);
        });
        return;
    }
    Transaction own(this);
    own.start();
    fb::call([&](ThrowStatusWrapper &st) {
        m_att->execute(&st, own.handle(), 0, encodeText(sql).constData(), m_dialect, nullptr, nullptr, nullptr, nullptr);
    });
    own.commit();
}

QByteArray Database::encodeText(const QString &text) const
{
    // Only "UTF8", in any letter case, gets UTF-8 bytes. Every other charset, the default
    // ISO8859_1 included, goes through encodeForDatabase.
    if (m_charset.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0)
        return text.toUtf8();
    return encodeForDatabase(text);
}

void Database::createDatabase(const QString &name, const QString &user, const QString &password,
                              const QString &charset, int dialect)
{
    fb::call([&](ThrowStatusWrapper &st) {
        // No lc_ctype is sent. The charset argument becomes the new database's default character
        // set instead, with a fixed page size of 8192, and the attachment is detached at once.
        IXpbBuilder *dpb = connectionParams(st, user, password, QString(), dialect);
        struct Guard { IXpbBuilder *p; ~Guard() { p->dispose(); } } guard{dpb};
        dpb->insertString(&st, isc_dpb_set_db_charset, charset.toLatin1().constData());
        dpb->insertInt(&st, isc_dpb_set_db_sql_dialect, dialect);
        dpb->insertInt(&st, isc_dpb_page_size, 8192);
        IProvider *prov = fb::master()->getDispatcher();
        struct PGuard { IProvider *p; ~PGuard() { p->release(); } } pguard{prov};
        const QByteArray n = name.toLocal8Bit();
        IAttachment *att = prov->createDatabase(&st, n.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        att->detach(&st);
    });
}

void Database::dropDatabase(const QString &name, const QString &user, const QString &password)
{
    fb::call([&](ThrowStatusWrapper &st) {
        // The drop attaches with dialect 3 whatever the database's own dialect.
        IXpbBuilder *dpb = connectionParams(st, user, password, QString(), 3);
        struct Guard { IXpbBuilder *p; ~Guard() { p->dispose(); } } guard{dpb};
        IProvider *prov = fb::master()->getDispatcher();
        struct PGuard { IProvider *p; ~PGuard() { p->release(); } } pguard{prov};
        const QByteArray n = name.toLocal8Bit();
        IAttachment *att = prov->attachDatabase(&st, n.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        att->dropDatabase(&st);
    });
}

void Database::attachTransaction(Transaction *t) { m_transactions.push_back(t); }

void Database::detachTransaction(Transaction *t)
{
    // Erase-remove drops every occurrence; a pointer not on the list leaves it unchanged.
    m_transactions.erase(std::remove(m_transactions.begin(), m_transactions.end(), t), m_transactions.end());
}

void prepareClient()
{
    // An attach that cannot succeed (no name) is the client's first: it sets
    // up its signal handling, fails at once and leaves nothing open.
    try {
        fb::call([&](ThrowStatusWrapper &st) {
            IXpbBuilder *dpb = fb::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
            struct Guard { IXpbBuilder *p; ~Guard() { p->dispose(); } } guard{dpb};
            IProvider *prov = fb::master()->getDispatcher();
            struct PGuard { IProvider *p; ~PGuard() { p->release(); } } pguard{prov};
            IAttachment *att = prov->attachDatabase(&st, "", dpb->getBufferLength(&st), dpb->getBuffer(&st));
            if (att)
                att->detach(&st);
            return 0;
        });
    } catch (const DbError &) {
        // Expected: there is no database of that name.
    }
}

void shutdownEngine()
{
    fb_shutdown(0, fb_shutrsn_app_stopped);
}

} // namespace db
