#pragma once
// The messages between users inside the main window: the unread count of
// the status bar, the unread-messages window behind its notice, "Escrever
// Recado" (F3) and the "Recados" list frame.
class TFPrincipal;

// Gives the main window its message commands and hosts the messages frame.
// Call once, after DmLembretes and the main window exist.
void Liga_Lembretes(TFPrincipal *Principal);

// "Escrever Recado" (F3): the message dialog for a new message, from
// outside the list frame (it closes after the message is written).
void EscreverRecado1Click();
