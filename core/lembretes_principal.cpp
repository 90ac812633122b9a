/*
 * Wires messages into the main window. It sets hooks that reload the message query and open the
 * unread messages, adds a command that opens the message form ready for inserting, and adds the
 * messages frame. The frame is created once and handed over with a callback that initialises it.
 */
#include "lembretes_principal.h"
#include "cad_lembretes.h"
#include "dmlembretes.h"
#include "frlembretes.h"
#include "lembretes_janela.h"
#include "principal.h"

void EscreverRecado1Click()
{
    TFCad_Lembretes *dialogo = Cria_FCad_Lembretes();
    dialogo->Carrega_Campos(true, true, true, -1, QStringLiteral("Inserir"));
    Mostra_Modal(dialogo);
}

void Liga_Lembretes(TFPrincipal *Principal)
{
    if (!Principal)
        return;
    Principal->hooks.countMessages = [] {
        if (DmLembretes)
            DmLembretes->Abre_Qy_Lembrete();
    };
    Principal->hooks.openMessages = [] { Abre_Lembretes_Nao_Lidos(); };
    Principal->Define_Comando(QStringLiteral("EscreverRecado1"), [] { EscreverRecado1Click(); });
    if (!FrLembretes)
        FrLembretes = new TFrLembretes(Principal);
    Principal->Adiciona_Frame(FrLembretes, [] {
        if (FrLembretes)
            FrLembretes->Inicializa();
    });
}
