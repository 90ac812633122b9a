/*
 * Wires the messages between users into the main window: the count hook, the unread-messages hook,
 * the "Escrever Recado" command and the lazily made list frame.
 */
#include "app/liga_lembretes.h"
#include "core/recados/cad_lembretes.h"
#include "core/recados/dmlembretes.h"
#include "core/recados/frlembretes.h"
#include "core/recados/lembretes_janela.h"
#include "core/shell/principal.h"

// Opens the message dialog modally, loaded for inserting a new message.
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
    // The count refresh reopens the query only while the data module exists.
    Principal->hooks.countMessages = [] {
        if (DmLembretes)
            DmLembretes->Abre_Qy_Lembrete();
    };
    Principal->hooks.openMessages = [] { Abre_Lembretes_Nao_Lidos(); };
    Principal->Define_Comando(QStringLiteral("EscreverRecado1"), [] { EscreverRecado1Click(); });
    // The frame is made on first show and reused afterwards; its initialisation is skipped if it
    // is still null.
    Principal->Adiciona_Frame(
        QStringLiteral("FrLembretes"),
        [Principal] { return FrLembretes ? FrLembretes : FrLembretes = new TFrLembretes(Principal); }, [] {
        if (FrLembretes)
            FrLembretes->Inicializa();
    });
}
