#include "app/liga_consultas.h"
#include "agenda/acoes/acoes_dia.h"
#include "agenda/booking/cad_consultas.h"
#include "agenda/dayview/fragenda.h"
#include "core/family/editdialog.h"
#include "core/shell/principal.h"
#include "patients/cad_pacientes.h"
#include "platform/ui/maskedit.h"
#include <QLineEdit>

void Liga_Consultas(TFPrincipal *Principal)
{
    // The patient form, opened over the booking dialog.
    TFCad_Consultas::Cadastro_Paciente = [](bool Inserindo, int Codigo, const QString &Nome, const QString &Fones_Antigo,
                                            const QString &Fone, const QString &Celular) {
        TFCad_Pacientes *f = Cria_FCad_Pacientes();
        f->Carrega_Campos(true, Inserindo, Inserindo, Inserindo ? 0 : Codigo,
                          Inserindo ? QStringLiteral("Inserir") : QStringLiteral("Alterar"), Nome, Fones_Antigo, Fone,
                          Celular);
        Mostra_Modal(f);
        TRetorno_Paciente r;
        r.Salvou = f->Salvou;
        r.Codigo = f->Salvou ? f->Codigo_Registro : 0;
        r.Nome = f->ednome->text();
        r.Fones_Antigo = f->edfones_antigo->text();
        r.Fone = f->EdFone->text();
        r.Celular = f->EdCelular->text();
        return r;
    };
    // The day view's "Novo", "Abrir" (double click and Enter too) and
    // "Tranferir", once the day view is made.
    Principal->Ao_Criar_Frame(QStringLiteral("FrAgenda"), [](QWidget *) { Liga_Acoes_Agenda(); });
}

void Liga_Acoes_Agenda()
{
    if (!FrAgenda)
        return;
    FrAgenda->Define_Acao(QStringLiteral("BtInserir"), [] { Consultas_Novo(FrAgenda->Cod_Medico()); });
    // A refused command leaves the list showing what the book holds now.
    FrAgenda->Define_Acao(QStringLiteral("BtAlterar"), [] {
        if (FrAgenda->Tem_Registros() && Consultas_Duplo_Clique(agenda::Linha_Atual(FrAgenda)))
            FrAgenda->Atualiza_Agenda();
    });
    FrAgenda->Define_Acao(QStringLiteral("BtTransferir"), [] {
        if (FrAgenda->Tem_Registros() && Consultas_Transferir(agenda::Linha_Atual(FrAgenda)))
            FrAgenda->Atualiza_Agenda();
    });
}
