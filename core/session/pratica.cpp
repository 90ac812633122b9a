/*
 * Fingerprints each connected database by its creation stamp plus the value of a sequence that
 * Grava_Nova_Identidade restarts at a random odd number. For each connection it remembers the
 * fingerprint its screens were loaded from. After a reconnection Confere_Apos_Reconexao compares
 * the two; on a mismatch it adopts the new one and enrols every visible form in a process-wide
 * Cerca. The commit guard that Instala_Cerca puts on the connection refuses commits while any of
 * those forms is still shown, unless a Manutencao object is alive. Descarte and Manutencao are
 * plain counters, raised by each constructor and lowered by each destructor.
 */
#include "core/session/pratica.h"
#include "platform/db/commitguard.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRandomGenerator>
#include <QWidget>

namespace pratica {

namespace {

const QString kGerador = QStringLiteral("GEN_IDENTIDADE_PRATICA");

// Per connection: a process may hold more than one (tests hold two
// workstations in one process).
QHash<const db::Database *, QString> &identidades()
{
    static QHash<const db::Database *, QString> h;
    return h;
}

// Count of live Manutencao objects; while it is above zero the commit guard lets every commit
// through.
int &manutencoes()
{
    static int n = 0;
    return n;
}

// Count of live Descarte objects, read by Descartando.
int &descartes()
{
    static int n = 0;
    return n;
}

// The windows open when another practice was found, until each one hides.
class Cerca : public QObject
{
public:
    QList<QPointer<QWidget>> janelas;

    // Adds each visible top-level form not held yet and filters its events, so that its hide
    // removes it; calling it again adds only windows not yet listed.
    void levanta()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // Forms only: the main and the wait window, menus, tips and the
            // like hold nothing loaded.
            const Qt::WindowType tipo = w->windowType();
            if (!w->isVisible() || qobject_cast<QMainWindow *>(w) ||
                w->objectName().compare(QLatin1String("fwait"), Qt::CaseInsensitive) == 0 || tipo == Qt::Popup ||
                tipo == Qt::ToolTip || tipo == Qt::SplashScreen || (w->windowFlags() & Qt::WindowStaysOnTopHint))
                continue;
            // The check keeps a window from being listed, and filtered, twice when a second
            // restore is found while it is still open.
            if (!janelas.contains(w)) {
                janelas << w;
                w->installEventFilter(this);
            }
        }
    }

    bool ativa()
    {
        // Drops windows already destroyed (a null QPointer) or hidden, so the fence ends once the
        // last of them closes.
        janelas.removeIf([](const QPointer<QWidget> &w) { return !w || !w->isVisible(); });
        return !janelas.isEmpty();
    }

    void limpa()
    {
        for (const QPointer<QWidget> &w : std::as_const(janelas))
            if (w)
                w->removeEventFilter(this);
        janelas.clear();
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // A window shown again later is a new load, from the new practice.
        if (e->type() == QEvent::Hide) {
            o->removeEventFilter(this);
            janelas.removeIf([o](const QPointer<QWidget> &w) { return !w || w == o; });
        }
        // Returns false, so the hide event still reaches the window.
        return false;
    }
};

Cerca &cerca()
{
    // Never deleted, so the event filters installed on windows never refer to a destroyed object.
    static Cerca *c = new Cerca;  // lives with the process, as the session does
    return *c;
}

bool temGerador(db::Transaction &tr)
{
    db::Query q(&tr);
    q.setSql(QStringLiteral("select count(*) from rdb$generators where rdb$generator_name = :nome"));
    q.setParam(QStringLiteral("nome"), kGerador);
    q.open();
    // count(*) always yields one row, so field 0 is there even when no sequence of that name
    // exists.
    const bool tem = q.field(0).asInteger() > 0;
    q.close();
    return tem;
}

} // namespace

QString Le_Identidade(db::Database &banco)
{
    db::Transaction tr(&banco);
    tr.setReadOnly(true);
    tr.start();
    db::Query q(&tr);
    q.setSql(QStringLiteral("select mon$creation_date from mon$database"));
    q.open();
    // Formatted down to milliseconds, so the text matches another database's only when both share
    // the exact same creation time.
    const QString criacao = q.field(0).asDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    q.close();
    // Without the sequence the mark stays "0", so a database that was never marked reads as
    // "<stamp>/0".
    QString marca = QStringLiteral("0");
    if (temGerador(tr)) {
        q.setSql(QStringLiteral("select gen_id(") + kGerador + QStringLiteral(", 0) from rdb$database"));
        q.open();
        marca = q.field(0).value().toString();
        q.close();
    }
    // Only reads were done, so it ends by a rollback; the stamp and the mark are joined by a
    // slash.
    tr.rollback();
    return criacao + QLatin1Char('/') + marca;
}

void Grava_Nova_Identidade(db::Database &banco)
{
    // The check runs in its own read-only transaction, which is closed before the statements below
    // run outside of it.
    bool tem = false;
    {
        db::Transaction tr(&banco);
        tr.setReadOnly(true);
        tr.start();
        tem = temGerador(tr);
        tr.rollback();
    }
    if (!tem)
        banco.executeImmediate(QStringLiteral("create sequence ") + kGerador);
    // Never 0 (the mark of a database no restore marked) and never one a
    // workstation is likely to have seen.
    const quint64 marca = (QRandomGenerator::system()->generate64() & 0x3FFFFFFFFFFFFFFFull) | 1u;
    banco.executeImmediate(QStringLiteral("alter sequence ") + kGerador + QStringLiteral(" restart with ") +
                           QString::number(marca));
}

QString Identidade_Sessao(const db::Database &banco) { return identidades().value(&banco); }

void Adota_Identidade(db::Database &banco) { identidades().insert(&banco, Le_Identidade(banco)); }

void Esquece_Identidade(const db::Database &banco)
{
    identidades().remove(&banco);
    db::setCommitGuard(&banco, {});
}

bool Confere_Apos_Reconexao(db::Database &banco)
{
    const QString agora = Le_Identidade(banco);
    // Empty when no identity was adopted for this connection. The new identity is stored whatever
    // the outcome, so the next comparison is made against it.
    const QString antes = identidades().value(&banco);
    identidades().insert(&banco, agora);
    // An empty antes means a first connection: nothing on screen came from an older practice.
    if (antes.isEmpty() || antes == agora)
        return true;
    qWarning("reconnection: the database is another practice now (restored elsewhere while the connection was lost: "
             "%s, was %s); nothing loaded before is written, the open forms close and the lists reload",
             qPrintable(agora), qPrintable(antes));
    // Only the windows visible now are fenced; a form opened afterwards loads from the new
    // practice and is never listed.
    cerca().levanta();
    return false;
}

QString Mensagem_Base_Restaurada()
{
    return QStringLiteral("A base de dados foi restaurada em outro computador enquanto a conexão estava perdida; "
                          "o que estava aberto não foi gravado.");
}

bool Cercado() { return cerca().ativa(); }

void Instala_Cerca(db::Database &banco)
{
    // The guard runs before each commit on banco; returning without a throw lets the commit go
    // ahead.
    db::setCommitGuard(&banco, [](db::Transaction &tr) {
        if (manutencoes() > 0 || !Cercado())
            return;
        qWarning("a commit of a form loaded from the practice before its restore was refused");
        // Rolled back before the throw, so the refused transaction holds nothing when the error
        // reaches the handler.
        db::rollbackQuietly(tr, "refusing a write loaded from the practice before its restore");
        throw db::DbError(Mensagem_Base_Restaurada());
    });
}

void Limpa_Cerca()
{
    cerca().limpa();
    // Clears every connection's identity, so the next Confere_Apos_Reconexao on any of them finds
    // none and returns true.
    identidades().clear();
}

// Nesting is allowed: each object adds one and takes one away, so Descartando stays true until the
// last one is destroyed.
Descarte::Descarte() { ++descartes(); }
Descarte::~Descarte() { --descartes(); }
bool Descartando() { return descartes() > 0; }

Manutencao::Manutencao() { ++manutencoes(); }
Manutencao::~Manutencao() { --manutencoes(); }

} // namespace pratica
