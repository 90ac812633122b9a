// At start-up, with "config_vorn.ini" present, the main window connects the
// Vorn link itself (through the hook the program wires) and keeps it open.
#include "app/liga_vorn.h"
#include "patients/dmvorn.h"
#include "startup/inicio_fixture.h"
#include "tests/support/vornenv.h"

namespace {

class VornInicio : public Inicio
{
protected:
    void TearDown() override
    {
        Inicio::TearDown();
        delete DmVorn;
    }
};

TEST_F(VornInicio, TheVornLinkIsConnectedAtStartUpAndStaysOpen)
{
    // Both cases share one fresh Vorn database; only the first case's config points at it.
    configNormal();
    const QString vornPath = testenv::freshVornDatabase(dados.path());
    struct Caso { const char *nome; QString vorn; bool conecta; };
    const Caso casos[] = {
        {"Vorn acessível", vornPath, true},
        {"Vorn inacessível", dados.path() + QStringLiteral("/vorn_nao_existe.fdb"), false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Replies, recorded shutdowns and the start-up's shutdown state are reset per case, so a
        // failure in one case cannot show up in the next.
        responder.clear();
        encerramentos.clear();
        startup::Limpa_Encerramento();
        // The config is written before cria() so that FormCreate reads this case's path.
        escreve(arquivo(QStringLiteral("config_vorn.ini")), {c.vorn, QString(), testenv::kVornPassword});
        cria();
        // The module is created and hooked to the main window before FormCreate, which makes the
        // connection itself.
        DmVorn = new TDmVorn;
        Liga_Vorn(FPrincipal);
        EXPECT_EQ(FPrincipal->FormCreate(), c.conecta);
        EXPECT_EQ(DmVorn->Conectado(), c.conecta);
        if (c.conecta) {
            EXPECT_TRUE(responder.shown().isEmpty()) << responder.last().toStdString();
            EXPECT_EQ(DmVorn->Caminho_Base, vornPath);
        } else {
            EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Não foi possível fazer a conexão com o Vorn.")});
            // A failed connection records exactly one shutdown, with the value 1.
            EXPECT_EQ(encerramentos, QList<int>{1});
        }
        // Window and module go away each iteration so the next case starts fresh.
        destroi();
        delete DmVorn;
    }
}

} // namespace
