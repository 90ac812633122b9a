#pragma once
// A program folder and a shared data folder of the test's own, with a fresh
// practice database in the data folder and the program's singletons created
// as the program creates them.
#include "app/combos.h"
#include "app/liga_usuarios.h"
#include "core/shell/dmdb.h"
#include "core/users/dmopcoes.h"
#include "core/users/dmusuarios.h"
#include "core/futil/futil.h"
#include "core/shell/application.h"
#include "core/shell/principal.h"
#include "core/shell/startup.h"
#include "agenda/dmagenda.h"
#include "clinical/dm_grupos.h"
#include "clinical/dmexames.h"
#include "clinical/dmatestados.h"
#include "clinical/dmmodelos_evolucoes.h"
#include "clinical/dmremedios.h"
#include "clinical/dmselecao_exames.h"
#include "clinical/dmtratamentos.h"
#include "printing/dmimpressao.h"
#include "patients/dmconvenios.h"
#include "patients/dmpacientes.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/props.h"
#include "tests/support/testenv.h"
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

class Inicio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programa.isValid());
        ASSERT_TRUE(dados.isValid());
        Session::Define_Pasta_Programa(programa.path());
        startup::Limpa_Encerramento();
        startup::Define_Encerramento([this](int codigo) { encerramentos << codigo; });
        startup::Define_Pausa_Reconexao([this](int ms) {
            pausas << ms;
            if (aoPausar)
                aoPausar(pausas.size());
        });
        Primeiro_Layout = false;
        // What the program's application object sets up: errors raised inside
        // Qt's event delivery go to its handler.
        ui::setErrorHandler(&TApplication::Trata_Erro);
        banco = testenv::freshDatabase(dados.path());
        pastaDados = dados.path() + QLatin1Char('/');
        pastaFluxo = dados.path() + QStringLiteral("/fluxo/");
    }

    void TearDown() override
    {
        destroi();
        startup::Define_Encerramento({});
        startup::Define_Pausa_Reconexao({});
        startup::Limpa_Encerramento();
        Primeiro_Layout = false;
        ui::setErrorHandler({});
        restauraLacoDeEventos();
    }

    // A test whose main window closed inside a running loop (a modal dialog's)
    // ended the application's event loop, as the program does: that leaves
    // every later loop of the process ending at once, until the application's
    // own loop has run and ended. It is run once here, ended by its first
    // event, so the next test finds its loops as the process began.
    static void restauraLacoDeEventos()
    {
        bool rodou = false;
        {
            QEventLoop sonda;
            QTimer::singleShot(0, &sonda, [&] {
                rodou = true;
                sonda.quit();
            });
            sonda.exec();
        }
        if (rodou)
            return;
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    // The singletons in the program's order (those that exist).
    void cria()
    {
        DmDB = new TDmDB;
        FUtil = new TFUtil;
        DmUsuarios = new TDmUsuarios;
        DmPacientes = new TDmPacientes;
        Dm_Grupos = new TDm_Grupos;
        DmRemedios = new TDmRemedios;
        DmExames = new TDmExames;
        DmAtestados = new TDmAtestados;
        DmAgenda = new TDmAgenda;
        DmSelecao_Exames = new TDmSelecao_Exames;
        dmImpressao = new TdmImpressao;
        DmOpcoes = new TDmOpcoes;
        DmConvenios = new TDmConvenios;
        DmTratamentos = new TDmTratamentos;
        DmModelos_Evolucoes = new TDmModelos_Evolucoes;
        new TFPrincipal;
        Liga_Dados_Usuarios(FPrincipal);
        Registra_Combos(FPrincipal);
    }

    void destroi()
    {
        delete FPrincipal;
        delete DmModelos_Evolucoes;
        DmModelos_Evolucoes = nullptr;
        delete DmTratamentos;
        DmTratamentos = nullptr;
        delete DmConvenios;
        DmConvenios = nullptr;
        delete DmOpcoes;
        DmOpcoes = nullptr;
        delete dmImpressao;
        dmImpressao = nullptr;
        delete DmSelecao_Exames;
        DmSelecao_Exames = nullptr;
        delete DmAgenda;
        DmAgenda = nullptr;
        delete DmAtestados;
        DmAtestados = nullptr;
        delete DmExames;
        DmExames = nullptr;
        delete DmRemedios;
        DmRemedios = nullptr;
        delete Dm_Grupos;
        Dm_Grupos = nullptr;
        delete DmPacientes;
        DmPacientes = nullptr;
        delete DmUsuarios;
        DmUsuarios = nullptr;
        delete FUtil;
        FUtil = nullptr;
        delete DmDB;
        DmDB = nullptr;
    }

    QString arquivo(const QString &nome) const { return programa.path() + QLatin1Char('/') + nome; }

    void escreve(const QString &caminho, const QStringList &linhas)
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        for (const QString &l : linhas)
            f.write((l + QLatin1Char('\n')).toUtf8());
    }

    QString le(const QString &caminho)
    {
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<ausente>");
        return QString::fromUtf8(f.readAll());
    }

    void configNormal() { escreve(arquivo(QStringLiteral("config.ini")), {banco, pastaFluxo, pastaDados}); }

    QString porComputador(const QString &sufixo) const
    {
        return pastaDados + Session::Nome_Computador() + sufixo;
    }

    // Runs a statement on a connection of its own (another workstation).
    void executa(const QString &sql)
    {
        auto outro = testenv::secondConnection(banco);
        outro->executeImmediate(sql);
    }

    int conta(const QString &sql)
    {
        auto outro = testenv::secondConnection(banco);
        db::Transaction tr(outro.get());
        db::Query q(&tr);
        q.setSql(sql);
        q.open();
        return q.field(0).asInteger();
    }

    // A user who can log in.
    void insereUsuario(const QString &nome = QStringLiteral("DR TESTE"))
    {
        executa(QStringLiteral("insert into usuarios (nome, descricao, administrador) values ('%1', 'M', 'S')").arg(nome));
    }

    QTemporaryDir programa;
    QTemporaryDir dados;
    QString banco;
    QString pastaDados;
    QString pastaFluxo;
    QList<int> encerramentos;
    QList<int> pausas;
    std::function<void(int tentativa)> aoPausar;
    ScriptedResponder responder;
};

// A list frame like the hosted ones: the command buttons by their names, each
// counting its clicks.
class FrameTeste : public QWidget
{
public:
    FrameTeste(const QString &nome, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(nome);
        for (const char *b : {"btpesquisar", "btlimpar", "btinserir", "btalterar"}) {
            auto *botao = new ui::BitBtn(QString::fromLatin1(b), this);
            botao->setObjectName(QString::fromLatin1(b));
            if (QByteArray(b) != "btpesquisar" && QByteArray(b) != "btlimpar")
                ui::setTag(botao, 2);
            QObject::connect(botao, &QPushButton::clicked, [this, b] { cliques << QString::fromLatin1(b); });
        }
    }
    ui::BitBtn *botao(const char *nome) { return findChild<ui::BitBtn *>(QString::fromLatin1(nome)); }
    QStringList cliques;
    int inicializacoes = 0;
};
