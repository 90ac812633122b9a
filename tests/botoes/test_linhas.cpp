// Buttons that act on the current row of a list are off while the list has
// no row, on once a row is listed, and a button the read-only copy switched
// off stays off when rows come.
#include "programa_fixture.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/switches.h"

namespace {

class Linhas : public Botoes
{
protected:
    struct Caso
    {
        const char *frame;
        const char *botao;
        bool alteraDados;  // Tag 2: off on the read-only copy whatever the list holds
    };

    // The buttons of the row, in the frames the issue of empty lists touches.
    static constexpr Caso kCasos[] = {
        {"FrPacientes", "BtAlterar", false},  {"FrPacientes", "BtExcluir", true},
        {"FrPacientes", "BtMala_Direta", false}, {"FrRecibos", "BtAlterar", false},
        {"FrRecibos", "BtExcluir", true},      {"FrRecibos", "BtImprimir", false},
        {"FrAgenda", "BtExcluir", true},       {"FrAgenda", "BtReservar", true},
    };

    ui::BitBtn *botao(const Caso &c)
    {
        QWidget *frame = FPrincipal->Frame(QString::fromLatin1(c.frame));
        return frame ? frame->findChild<ui::BitBtn *>(QString::fromLatin1(c.botao)) : nullptr;
    }

    // Each frame shown (so it loads its list), the buttons' state read there.
    void confere(bool comLinhas, bool somenteLeitura)
    {
        for (const Caso &c : kCasos) {
            SCOPED_TRACE(std::string(c.frame) + "/" + c.botao);
            ASSERT_TRUE(FPrincipal->Mostra_Frame(QString::fromLatin1(c.frame)));
            FPrincipal->Clica_Botao_Frame(QStringLiteral("btpesquisar"));
            ui::BitBtn *b = botao(c);
            ASSERT_TRUE(b);
            EXPECT_EQ(b->isEnabled(), comLinhas && !(somenteLeitura && c.alteraDados));
        }
    }

    void insereLinhas()
    {
        const int medico = conta(QStringLiteral("select max(cod_usuario) from usuarios"));
        executa(QStringLiteral("insert into pacientes (nome, cod_medico) values ('ANA LINHA', %1)").arg(medico));
        executa(QStringLiteral("insert into recibos (data, para, valor, cod_medico) values (current_timestamp, 'ANA LINHA', 10, %1)")
                    .arg(medico));
        executa(QStringLiteral("insert into agenda (cod_medico, data, cod_paciente) values (%1, current_date + time '08:00', 0)")
                    .arg(medico));
    }
};

TEST_F(Linhas, RowButtonsAreOffWhileTheListIsEmptyAndOnWhenARowComes)
{
    {
        SCOPED_TRACE("empty lists");
        confere(false, false);
    }
    insereLinhas();
    {
        SCOPED_TRACE("a row in each");
        confere(true, false);
    }
}

TEST_F(Linhas, ARowNeverTurnsOnAButtonTheReadOnlyCopySwitchedOff)
{
    confere(false, false);
    session().Somente_Leitura = true;
    FPrincipal->Carrega_Local_Config(FPrincipal);
    insereLinhas();
    confere(true, true);
}

} // namespace
