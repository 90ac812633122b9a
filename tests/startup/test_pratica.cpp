// What a workstation holds across a lost connection: the practice its
// screens were loaded from (a restore elsewhere puts another one under it)
// and the logged user's rights (another workstation may take one away).
#include "core/session/direitos.h"
#include "inicio_fixture.h"
#include "core/futil/futil_backup.h"
#include "core/session/pratica.h"
#include "core/session/sessao.h"
#include "core/services/backup.h"
#include "core/users/cad_usuarios.h"
#include "core/users/opcoes.h"
#include "platform/db/dberror.h"
#include <QAction>
#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QTemporaryDir>

namespace {

// A form that was open when the connection went and, like the patient form
// answered "Sim" to "Salvar paciente aberto?", stays open to save later.
class FormaQueFica : public QDialog
{
    Q_OBJECT
public:
    FormaQueFica() { setObjectName(QStringLiteral("FFormaQueFica")); }
    void done(int) override { ++pedidosParaFechar; }
    int pedidosParaFechar = 0;
};

// A plain form that closes when asked.
class FormaComum : public QDialog
{
    Q_OBJECT
public:
    FormaComum() { setObjectName(QStringLiteral("FFormaComum")); }
};

} // namespace

class PraticaRestaurada : public Inicio
{
protected:
    void TearDown() override
    {
        pratica::Limpa_Cerca();
        Inicio::TearDown();
    }

    void iniciaLogado()
    {
        configNormal();
        insereUsuario();
        cria();
        ASSERT_TRUE(FPrincipal->FormCreate());
        FPrincipal->Timer->setEnabled(false);
        session().Usuario_Logado.Cod = conta(QStringLiteral("select max(cod_usuario) from usuarios"));
        session().Usuario_Logado.Administrador = true;
    }

    QString grupo(int cod)
    {
        auto outro = testenv::secondConnection(banco);
        db::Transaction tr(outro.get());
        db::Query q(&tr);
        q.setSql(QStringLiteral("select grupo from grupo_remedios where cod_grupo = %1").arg(cod));
        q.open();
        return q.eof() ? QStringLiteral("<ausente>") : q.field(0).asString();
    }

    // The form's save: an update of the row it loaded, committed.
    void gravaGrupo(int cod, const QString &nome)
    {
        db::Query q(&DmDB->Trans_Up);
        q.setSql(QStringLiteral("update grupo_remedios set grupo = :g where cod_grupo = :c"));
        q.setParam(QStringLiteral("g"), nome);
        q.setParam(QStringLiteral("c"), cod);
        q.execSql();
        DmDB->Trans_Up.commit();
    }

    // Workstation A restores an archive of this practice while this one (B)
    // is away: B's connection is gone, so A sees nobody else connected.
    void restauraEmOutroComputador(const QString &arquivo)
    {
        DmDB->Db.close();
        // A's own user, not B's, restores (B's session would reach B's connection).
        const int b = session().Usuario_Logado.Cod;
        session().Usuario_Logado.Cod = -1;
        struct Volta { int &u; int b; ~Volta() { u = b; } } volta{session().Usuario_Logado.Cod, b};
        db::Database a;
        a.setDatabaseName(banco);
        a.setUserName(testenv::kUser);
        a.setPassword(testenv::kPassword);
        a.open();
        TFUtil util;
        responder.answerYes();  // "Esta operação irá sobrescrever ..."
        ASSERT_EQ(util.Restaurar_Backup(&a, pastaDados, arquivo), 2) << responder.texts().join(QLatin1Char('|')).toStdString();
        a.close();
        responder.clear();
    }
};

// B has a form open and loses the server; A restores a backup; B comes back.
// What B's form loaded came from the old practice: its save is refused in
// words while it stays open, the restored row keeps what the archive held,
// plain forms close, and once the old form is gone B writes again.
TEST_F(PraticaRestaurada, AFormLoadedBeforeARestoreElsewhereWritesNothingIntoTheRestoredPractice)
{
    iniciaLogado();
    const int cod = testenv::insertReturningKey(DmDB->Db, QStringLiteral("insert into grupo_remedios (grupo) values "
                                                                         "('ARQUIVO') returning cod_grupo"));
    QTemporaryDir fora;
    const QString arquivo = fora.filePath(QStringLiteral("b.zip"));
    {
        TFUtil util;
        ASSERT_EQ(util.Faz_Backup(&DmDB->Db, pastaDados, true, arquivo), 2);
        responder.clear();
    }
    // B goes on: the row changes after the backup, and a form loads it.
    gravaGrupo(cod, QStringLiteral("DEPOIS"));
    FormaQueFica fica;
    FormaComum comum;
    fica.show();
    comum.show();

    restauraEmOutroComputador(arquivo);
    ASSERT_EQ(grupo(cod), QStringLiteral("ARQUIVO"));

    FPrincipal->ApplicationEvents1Exception(QString(), true);
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Perda da conexão com o servidor."),
                                              QStringLiteral("Conexão com o servidor restabelecida."),
                                              pratica::Mensagem_Base_Restaurada()}));
    EXPECT_FALSE(comum.isVisible());
    ASSERT_TRUE(fica.isVisible());
    EXPECT_GE(fica.pedidosParaFechar, 1);

    // The form that stayed saves what it loaded: refused, nothing written.
    try {
        gravaGrupo(cod, QStringLiteral("DE ANTES"));
        ADD_FAILURE() << "the old form's save was committed";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message(), pratica::Mensagem_Base_Restaurada());
    }
    EXPECT_FALSE(DmDB->Trans_Up.active());
    EXPECT_EQ(grupo(cod), QStringLiteral("ARQUIVO"));

    // Gone, the restored practice is this workstation's to write.
    fica.hide();
    gravaGrupo(cod, QStringLiteral("NOVO"));
    EXPECT_EQ(grupo(cod), QStringLiteral("NOVO"));
}

// A reconnection to the same practice changes nothing, and the workstation
// that restored takes the restored practice as its own: its next lost
// connection finds it the same.
TEST_F(PraticaRestaurada, TheSamePracticeAndTheRestorersOwnRestoreFenceNothing)
{
    iniciaLogado();
    const int cod = testenv::insertReturningKey(DmDB->Db, QStringLiteral("insert into grupo_remedios (grupo) values "
                                                                         "('A') returning cod_grupo"));
    FormaQueFica fica;
    fica.show();
    FPrincipal->ApplicationEvents1Exception(QString(), true);
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Perda da conexão com o servidor."),
                                              QStringLiteral("Conexão com o servidor restabelecida.")}));
    gravaGrupo(cod, QStringLiteral("B"));
    EXPECT_EQ(grupo(cod), QStringLiteral("B"));

    QTemporaryDir fora;
    const QString arquivo = fora.filePath(QStringLiteral("b.zip"));
    TFUtil util;
    ASSERT_EQ(util.Faz_Backup(&DmDB->Db, pastaDados, true, arquivo), 2);
    fica.hide();
    responder.clear();
    responder.answerYes();
    ASSERT_EQ(util.Restaurar_Backup(&DmDB->Db, pastaDados, arquivo), 2);
    fica.show();
    responder.clear();
    FPrincipal->ApplicationEvents1Exception(QString(), true);
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Perda da conexão com o servidor."),
                                              QStringLiteral("Conexão com o servidor restabelecida.")}));
    gravaGrupo(cod, QStringLiteral("C"));
    EXPECT_EQ(grupo(cod), QStringLiteral("C"));
}

// Another workstation takes DR ADM's administrator right while he is logged
// in: the refresh (F5 or the timer) re-reads it, hides the administrative
// menu items and closes the screens that need it with a word; each
// protected action re-reads it where it writes and refuses, without a new
// log-in.
class DireitosRetirados : public PraticaRestaurada
{
};

TEST_F(DireitosRetirados, TheRefreshClosesTheScreensThatNeedTheLostRight)
{
    iniciaLogado();
    auto *agenda = new FrameTeste(QStringLiteral("FrAgenda"));
    auto *usuarios = new FrameTeste(QStringLiteral("FrUsuarios"));
    FPrincipal->Adiciona_Frame(agenda, {});
    FPrincipal->Adiciona_Frame(usuarios, {});
    FPrincipal->Usuarios->setVisible(true);
    FPrincipal->MeConfiguracoes->setVisible(true);
    FPrincipal->UsuariosClick();
    ASSERT_EQ(FPrincipal->Frame_Visivel(), usuarios);
    QDialog configuracoes;
    configuracoes.setProperty(direitos::Propriedade_Necessario, QStringLiteral("ADMINISTRADOR"));
    configuracoes.show();

    // Still an administrator: the refresh closes nothing.
    FPrincipal->Atualizarautomaticamente1->trigger();
    EXPECT_EQ(FPrincipal->Frame_Visivel(), usuarios);
    EXPECT_TRUE(configuracoes.isVisible());
    EXPECT_TRUE(responder.texts().isEmpty());

    executa(QStringLiteral("update usuarios set administrador = 'N' where cod_usuario = %1").arg(session().Usuario_Logado.Cod));
    FPrincipal->Atualizarautomaticamente1->trigger();
    EXPECT_FALSE(session().Usuario_Logado.Administrador);
    EXPECT_FALSE(FPrincipal->Usuarios->isVisible());
    EXPECT_FALSE(FPrincipal->MeConfiguracoes->isVisible());
    EXPECT_FALSE(configuracoes.isVisible());
    EXPECT_EQ(FPrincipal->Frame_Visivel(), agenda);
    EXPECT_EQ(responder.texts(), QStringList{direitos::Mensagem_Acesso_Retirado()});
}

TEST_F(DireitosRetirados, EveryProtectedActionReReadsTheRightWhereItWrites)
{
    iniciaLogado();
    const int eu = session().Usuario_Logado.Cod;
    QTemporaryDir fora;
    const QString arquivo = fora.filePath(QStringLiteral("b.zip"));
    {
        TFUtil util;
        ASSERT_EQ(util.Faz_Backup(&DmDB->Db, pastaDados, true, arquivo), 2);
        responder.clear();
    }
    executa(QStringLiteral("update usuarios set administrador = 'N' where cod_usuario = %1").arg(eu));
    // A second administrator, so the rule of one administrator is no reason.
    insereUsuario(QStringLiteral("DR OUTRO"));
    ASSERT_TRUE(session().Usuario_Logado.Administrador);  // as the log-in read it

    struct Caso
    {
        const char *nome;
        std::function<void()> acao;
        std::function<bool()> nadaFeito;
    };
    TFUtil util;
    TFCad_usuarios cadastro;
    const std::vector<Caso> casos{
        {"backup command",
         [&] {
             Comando_Backup c;
             c.Banco = &DmDB->Db;
             c.Pasta_Dados = pastaDados;
             c.Arquivo = fora.filePath(QStringLiteral("c.zip"));
             c.Faz_Backup = [&](db::Database *b, const QString &p, bool s, const QString &a) {
                 return util.Faz_Backup(b, p, s, a);
             };
             EXPECT_EQ(FazerCopiaDeSeguranca(c), -1);
         },
         [&] { return !QFile::exists(fora.filePath(QStringLiteral("c.zip"))); }},
        {"restore",
         [&] {
             responder.answerYes();
             EXPECT_EQ(util.Restaurar_Backup(&DmDB->Db, pastaDados, arquivo), 0);
         },
         [&] { return DmDB->Db.connected(); }},
        {"users form, ticking himself administrator again",
         [&] {
             cadastro.Carrega_Campos(false, false, false, eu, QStringLiteral("Alterar"));
             cadastro.show();
             cadastro.findChild<QCheckBox *>(QStringLiteral("CkAdministrador"))->setChecked(true);
             cadastro.findChild<QAbstractButton *>(QStringLiteral("btconfirmar"))->click();
         },
         [&] {
             return conta(QStringLiteral("select count(*) from usuarios where cod_usuario = %1 and administrador = 'S'")
                              .arg(eu)) == 0 &&
                    !cadastro.isVisible();
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        session().Usuario_Logado.Administrador = true;  // the copy the log-in made
        responder.clear();
        c.acao();
        EXPECT_EQ(responder.texts().value(responder.texts().size() - 1), direitos::Mensagem_Sem_Acesso());
        EXPECT_TRUE(c.nadaFeito());
        EXPECT_FALSE(session().Usuario_Logado.Administrador);
    }
}

#include "test_pratica.moc"
