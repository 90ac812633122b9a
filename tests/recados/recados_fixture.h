#pragma once
// Messages between users and the daily note over a practice database of the
// test's own: the users', messages' and notes' data modules, a main window
// holding the logged-user state with the message and note commands wired in,
// and modal dialogs answered by a script instead of exec().
#include "tests/users/usersfixture.h"
#include "app/liga_usuarios.h"
#include "core/shell/agendastate.h"
#include "core/recados/cad_lembretes.h"
#include "core/shell/dmdb.h"
#include "core/recados/dmlembretes.h"
#include "core/users/dmlogs.h"
#include "core/users/dmopcoes.h"
#include "core/recados/dmrecados_usuarios.h"
#include "core/users/dmusuarios.h"
#include "core/family/editdialog.h"
#include "core/recados/frlembretes.h"
#include "core/futil/futil.h"
#include "core/recados/lembretes_janela.h"
#include "app/liga_lembretes.h"
#include "core/users/login.h"
#include "core/shell/principal.h"
#include "app/liga_recado.h"
#include "core/recados/recados.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include <QAction>
#include <QDateTime>
#include <QVariant>
#include <functional>
#include <memory>

class RecadosTest : public UsersDbTest
{
protected:
    void SetUp() override
    {
        UsersDbTest::SetUp();
        lembretes = std::make_unique<TDmLembretes>();
        DmLembretes = lembretes.get();
        recados = std::make_unique<TDmRecados_Usuarios>();
        DmRecados_Usuarios = recados.get();
        Agenda_Estado()->Reinicia();
        principal = new TFPrincipal;
        Liga_Dados_Usuarios(principal);
        session().Configuracao = QStringList{path, QString(), dir.path() + QLatin1Char('/')};
        principal->resize(1000, 700);
        Liga_Lembretes(principal);
        Liga_Recado(principal);
        Define_Executor_Modal([this](QDialog *d) {
            ++modais;
            return roteiro ? roteiro(d) : int(QDialog::Rejected);
        });
    }

    void TearDown() override
    {
        Define_Executor_Modal({});
        delete FRecados;
        delete FLembretes;
        delete FCad_Lembretes;
        delete principal;
        Agenda_Estado()->Reinicia();
        recados.reset();
        lembretes.reset();
        DmRecados_Usuarios = nullptr;
        DmLembretes = nullptr;
        UsersDbTest::TearDown();
    }

    // The program running on its local read-only copy, as the start-up
    // leaves it.
    void somenteLeitura()
    {
        session().Somente_Leitura = true;
        DmDB->Db.setReadOnly(true);
    }

    // A user through the program's writer, password "x".
    int usuario(const QString &nome, const QString &descricao = QStringLiteral("S"))
    {
        return DmUsuarios->Insere_Altera(false, true, false, -1, 0, QString(), QStringLiteral("x"), QString(), QString(),
                                         nome, descricao, QString(), QStringLiteral("S"), QStringLiteral("N"),
                                         QStringLiteral("N"));
    }

    void entra(int cod, const QString &nome) { ASSERT_TRUE(login::Efetua_Login(cod, nome, QStringLiteral("x"))); }

    // A message written straight into the table, committed; returns its key.
    int recado(int para, int de, const QDateTime &data, const QString &texto, const QString &lido = QStringLiteral("N"))
    {
        return insertReturningKey(QStringLiteral("insert into lembretes (data, descricao, cod_usuario, cod_usuario2, lido) "
                                                 "values (:d, :t, :para, :de, :lido) returning cod_lembrete"),
                                  {{QStringLiteral("d"), data},
                                   {QStringLiteral("t"), texto},
                                   {QStringLiteral("para"), para},
                                   {QStringLiteral("de"), de},
                                   {QStringLiteral("lido"), lido}});
    }

    void aciona(const QString &comando)
    {
        QAction *a = principal->Acao(comando);
        ASSERT_NE(a, nullptr) << comando.toStdString();
        ASSERT_TRUE(a->isEnabled()) << comando.toStdString();
        a->trigger();
    }

    std::unique_ptr<TDmLembretes> lembretes;
    std::unique_ptr<TDmRecados_Usuarios> recados;
    TFPrincipal *principal = nullptr;
    std::function<int(QDialog *)> roteiro;
    int modais = 0;
};
