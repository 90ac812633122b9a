/*
 * Keeps a pointer to the practice database, set through Define_Banco, and re-reads the logged
 * user's name, description and three rights from his usuarios row into the session, inside a
 * read-only transaction that is rolled back. Tem answers from the session's flags alone, with no
 * database access. Vigente calls Rele_Usuario first, so a right taken away at another workstation
 * is seen before it answers. A missing row leaves the session as the last read left it and makes
 * Rele_Usuario return false.
 */
#include "core/session/direitos.h"
#include "core/session/sessao.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

namespace direitos {

namespace {

// A reference to a function-local static, so Define_Banco can assign the pointer and every reader
// sees the same one; it is null until set.
db::Database *&banco()
{
    static db::Database *b = nullptr;
    return b;
}

} // namespace

void Define_Banco(db::Database *b) { banco() = b; }

bool Rele_Usuario()
{
    LoggedUser &u = session().Usuario_Logado;
    // With nobody logged in or no database there is nothing to re-read, and true lets callers
    // apply the session's rights unchanged.
    if (!u.logged() || !banco())
        return true;
    db::Transaction tr(banco());
    tr.setReadOnly(true);
    tr.start();
    db::Query q(&tr);
    q.setSqlLines({QStringLiteral("select nome, descricao, administrador, acesso_info_adicional, acesso_agendar"),
                   QStringLiteral("from usuarios where cod_usuario = :cod")});
    q.setParam(QStringLiteral("cod"), u.Cod);
    q.open();
    const bool existe = !q.eof();
    if (existe) {
        // A right is held only when its column reads exactly "S"; any other text reads as not
        // held.
        auto sim = [&q](const char *coluna) { return q.field(QString::fromLatin1(coluna)).asString() == QLatin1String("S"); };
        u.Administrador = sim("ADMINISTRADOR");
        u.Acesso_Info_Adicional = sim("ACESSO_INFO_ADICIONAL");
        u.Acesso_Agendar = sim("ACESSO_AGENDAR");
        u.Nome = q.field(QStringLiteral("NOME")).asString();
        u.Descricao = q.field(QStringLiteral("DESCRICAO")).asString();
    } else {
        // A user deleted while logged in is a matter of its own (what his
        // screens then write); his rights stay as the log-in read them.
        qWarning("the logged user %d is not in the users table: his rights were not re-read", u.Cod);
    }
    q.close();
    // The transaction only read, so it ends by a rollback.
    tr.rollback();
    return existe;
}

bool Tem(const QString &Direito)
{
    const LoggedUser &u = session().Usuario_Logado;
    if (Direito == QLatin1String("ADMINISTRADOR"))
        return u.Administrador;
    if (Direito == QLatin1String("ACESSO_INFO_ADICIONAL"))
        return u.Acesso_Info_Adicional;
    if (Direito == QLatin1String("ACESSO_AGENDAR"))
        return u.Acesso_Agendar;
    return false;
}

bool Vigente(const QString &Direito)
{
    // The result is not used: with the row gone, Tem answers from the rights as last read.
    Rele_Usuario();
    return Tem(Direito);
}

QString Mensagem_Sem_Acesso() { return QStringLiteral("Você não possui acesso a este módulo."); }

QString Mensagem_Acesso_Retirado()
{
    return QStringLiteral("Você não possui mais acesso a este módulo: o seu acesso foi retirado em outro computador. "
                          "A tela foi fechada e nada foi gravado.");
}

} // namespace direitos
