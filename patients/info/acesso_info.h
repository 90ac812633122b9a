#pragma once
// Who may see and write the clinical pages of the patient form: the
// additional-information pages, the laboratory and physical values and the
// reasons of the patients' reminders. One place, so showing, loading and
// saving ask the same question.

struct Perfil_Info
{
    int Cod = -1;
    bool Administrador = false;
    bool Medico = false;          // Usuario_Descricao "M"
    bool Acesso_Info = false;     // Usuario_Acesso_Info_Adicional
    bool Separar_Info = false;    // texts kept per doctor
    bool Somente_Leitura = false; // the program runs on the read-only copy

    // The logged user of the main window (nobody without one).
    static Perfil_Info Logado();

    // Sees the pages and the values; they are loaded and saved only for him.
    bool Ve() const { return Administrador || Acesso_Info; }
    // Writes new entries and values.
    bool Escreve() const { return Ve() && !Somente_Leitura && (Administrador || Medico); }
    // Edits the history of a page itself.
    bool Edita_Historico() const { return Ve() && !Somente_Leitura && Administrador; }
    // The save writes the pages and the values.
    bool Grava() const { return Ve() && !Somente_Leitura; }
    // The doctor whose texts he reads and writes: himself when the texts are
    // kept per doctor, else the shared -1.
    int Medico_Dos_Textos() const { return Separar_Info ? Cod : -1; }
};
