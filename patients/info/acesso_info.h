#pragma once
// Who may see and write the clinical pages of the patient form: the
// additional-information pages, the laboratory and physical values and the
// reasons of the patients' reminders. One place, so showing, loading and
// saving ask the same question.
#include "core/session/sessao.h"

struct Perfil_Info
{
    int Cod = -1;
    bool Administrador = false;
    bool Medico = false;          // Usuario_Descricao "M"
    bool Acesso_Info = false;     // Usuario_Acesso_Info_Adicional
    bool Separar_Info = false;    // texts kept per doctor

    // The session's logged user (nobody without one).
    static Perfil_Info Logado();

    // Sees the pages and the values; they are loaded and saved only for him.
    bool Ve() const { return Administrador || Acesso_Info; }
    // Writes new entries and values; never on the read-only copy (the
    // session's mode), as the two below.
    bool Escreve() const { return Ve() && !session().Somente_Leitura && (Administrador || Medico); }
    // Edits the history of a page itself.
    bool Edita_Historico() const { return Ve() && !session().Somente_Leitura && Administrador; }
    // The save writes the pages and the values.
    bool Grava() const { return Ve() && !session().Somente_Leitura; }
    // The doctor whose texts he reads and writes: himself when the texts are
    // kept per doctor, else the shared -1.
    int Medico_Dos_Textos() const { return Separar_Info ? Cod : -1; }
};
