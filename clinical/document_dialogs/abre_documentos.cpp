/*
 * Each opener creates its document dialog, preselects the patient and shows it modally. The exam
 * and prescription openers then pass the composed text to documento::Devolve_Para_Aba with the
 * dialog's copy-to-tab tick, the logged user and the stamp. That call decides whether anything is
 * written.
 */
#include "clinical/document_dialogs/abre_documentos.h"
#include "clinical/document_dialogs/documento.h"
#include "clinical/document_dialogs/gerar_exames.h"
#include "clinical/document_dialogs/gerar_receita.h"
#include "clinical/document_dialogs/gerar_texto.h"
#include "core/family/editdialog.h"
#include "platform/ui/lookupcombo.h"

void Abre_Gerar_Exames(int Cod_Paciente, QTabWidget *Abas, const Carimbo_Entrada &Carimbo)
{
    TFGerar_Exames *d = Cria_FGerar_Exames();
    // A key of 0 or less becomes -1, which leaves the picker empty.
    d->CbPaciente->setKeyValue(Cod_Paciente > 0 ? Cod_Paciente : -1);
    Mostra_Modal(d);
    documento::Devolve_Para_Aba(Abas, QStringLiteral("EXAMES SOLICITADOS"),
                                QStringLiteral("\r\nExames solicitados: ") + d->Exames_Texto + QStringLiteral("\r\n"),
                                d->Copiar_Para_Aba, session().Usuario_Logado, Carimbo);
}

void Abre_Gerar_Texto(int Cod_Paciente, int Cod_Atestado)
{
    TFGerar_Texto *d = Cria_FGerar_Texto();
    d->CbPaciente->setKeyValue(Cod_Paciente > 0 ? Cod_Paciente : -1);
    // A template is loaded only for a positive key.
    if (Cod_Atestado > 0)
        d->Define_Texto(Cod_Atestado);
    Mostra_Modal(d);
}

void Abre_Gerar_Receita(int Cod_Paciente, QTabWidget *Abas, const Carimbo_Entrada &Carimbo)
{
    TFGerar_Receita_Remedio *d = Cria_FGerar_Receita_Remedio();
    d->CbPaciente->setKeyValue(Cod_Paciente > 0 ? Cod_Paciente : -1);
    Mostra_Modal(d);
    documento::Devolve_Para_Aba(Abas, QStringLiteral("MEDICAÇÕES"), QStringLiteral("\r\n") + d->Receita_Texto,
                                d->Copiar_Para_Aba, session().Usuario_Logado, Carimbo);
}
