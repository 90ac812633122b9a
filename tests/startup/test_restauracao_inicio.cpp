// The start after a restore of the data folder that a crash interrupted: put
// right before the database is opened, and said.
#include "inicio_fixture.h"
#include "core/services/diario_restauracao.h"
#include "platform/zip/archive.h"

namespace {

// Fixture for starts that follow a restore of the archive over the data folder, interrupted where
// each test says.
class InicioRestauracao : public Inicio
{
protected:
    // The practice in place has no test row; the archive's has one, and a
    // photograph.
    void SetUp() override
    {
        // The order builds two different practices: the row is inserted, the database file is
        // copied out with it for the archive, then the row is deleted from the live one. So a
        // count of 1 after the start means the archive's database is in place, and 0 means the old
        // one.
        Inicio::SetUp();
        ASSERT_TRUE(fora.isValid());
        configNormal();
        executa(QStringLiteral("insert into logs (tabela, operacao) values ('TESTE', 'ARQUIVO')"));
        ASSERT_TRUE(QFile::copy(banco, fora.filePath(QStringLiteral("base.fdb"))));
        executa(QStringLiteral("delete from logs where tabela = 'TESTE'"));
        QFile foto(fora.filePath(QStringLiteral("foto.jpg")));
        ASSERT_TRUE(foto.open(QIODevice::WriteOnly));
        foto.write("nova");
        foto.close();
        ASSERT_TRUE(ziparchive::create(arquivoZip(), {{fora.filePath(QStringLiteral("base.fdb")), QStringLiteral("base.fdb")},
                                                      {foto.fileName(), QStringLiteral("fotos/1/foto.jpg")}})
                        .ok);
    }

    QString arquivoZip() const { return fora.filePath(QStringLiteral("nova.zip")); }

    // A restore of the archive over the data folder that ends where `cai` says.
    void restauracaoInterrompida(const std::function<bool(const QString &, int)> &cai)
    {
        // Simula_Queda is called with a stage name and a count of moves; the restore stops where
        // it returns true.
        TFUtil util;
        util.Simula_Queda = cai;
        // Confirms the restore's question; it is cleared afterwards so the start's own messages
        // are the only ones recorded.
        responder.answerYes();
        ASSERT_EQ(util.Restaurar_Backup(nullptr, dados.path(), arquivoZip()), 1);
        responder.clear();
    }

    int linhasTeste() { return conta(QStringLiteral("select count(*) from logs where tabela = 'TESTE'")); }

    QTemporaryDir fora;
};

TEST_F(InicioRestauracao, AnInterruptedRestoreIsUndoneOrFinishedBeforeTheConnectionAndSaid)
{
    // etapa and movimentos choose where the restore stops; linhas and foto say which practice the
    // start must leave.
    struct Case
    {
        const char *name;
        QString etapa;
        int movimentos;
        QString mensagem;
        int linhas;
        bool foto;
    };
    const Case cases[] = {
        {"the database moved aside, the restored one not yet in", QStringLiteral("troca"), 1,
         QStringLiteral("A última restauração de cópia de segurança foi interrompida antes de terminar. Os dados de "
                        "antes dela foram recolocados: a cópia de segurança não foi restaurada."),
         0, false},
        {"every file in place, the restored database opened", QStringLiteral("concluida"), 3,
         QStringLiteral("A última restauração de cópia de segurança foi interrompida ao terminar. A restauração foi "
                        "concluída: os dados são os da cópia de segurança."),
         1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // For the first case the restore stops at "troca" after one move, with the old database
        // already moved aside.
        restauracaoInterrompida([&c](const QString &etapa, int n) { return etapa == c.etapa && n == c.movimentos; });
        if (c.etapa == QLatin1String("troca")) {
            // At that point no database exists at its path, so the start must put the old one back
            // before it connects.
            ASSERT_FALSE(QFile::exists(banco));
        }

        cria();
        ASSERT_TRUE(FPrincipal->FormCreate());
        FPrincipal->Timer->setEnabled(false);
        EXPECT_EQ(responder.texts(), QStringList{c.mensagem});
        EXPECT_EQ(responder.shown().value(0).type, ui::MsgType::Information);
        EXPECT_TRUE(encerramentos.isEmpty());
        EXPECT_TRUE(DmDB->Db.connected());
        destroi();
        // Counted after the program is torn down, so what it left on disk is what is read.
        EXPECT_EQ(linhasTeste(), c.linhas);
        EXPECT_EQ(QFile::exists(pastaDados + QStringLiteral("fotos/1/foto.jpg")), c.foto);
        // Hidden is needed because the restore's leftovers have names beginning with a dot; none
        // may remain.
        EXPECT_EQ(QDir(dados.path()).entryList({QStringLiteral(".salvora-*")}, QDir::AllEntries | QDir::Hidden),
                  QStringList());
        responder.clear();
    }
}

TEST_F(InicioRestauracao, ARestoreRunningOnAnotherWorkstationEndsTheStartWithoutOpeningTheDatabase)
{
    // A restore journal created and never finished looks like a restore still running elsewhere,
    // so the start must stop before it connects.
    restauracao::Diario emCurso;
    ASSERT_TRUE(emCurso.cria(dados.path(), nullptr));
    cria();
    EXPECT_FALSE(FPrincipal->FormCreate());
    EXPECT_EQ(encerramentos, QList<int>{1});
    ASSERT_EQ(responder.texts().size(), 1);
    EXPECT_TRUE(responder.last().startsWith(QStringLiteral("Uma restauração de cópia de segurança está em andamento")));
    EXPECT_EQ(responder.shown().value(0).type, ui::MsgType::Warning);
    EXPECT_FALSE(DmDB->Db.connected());
}

} // namespace
