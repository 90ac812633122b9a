#pragma once
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include <QObject>
#include <QString>

class QAction;
namespace db { class LoadedRow; }

// The practice's users: the lists every user and doctor picker shows, the
// writer of USUARIOS, the administrator rule, log-in bookkeeping, passwords
// and the delete with everything that belongs to the user.
//
// Passwords are stored as salted hashes (platform/crypto); nothing here ever
// returns a stored password to a screen.
class TDmUsuarios : public QObject
{
    Q_OBJECT
public:
    explicit TDmUsuarios(QObject *parent = nullptr);
    ~TDmUsuarios() override;

    db::Query Qy_Lista;                 // users list frame
    db::Query Qy_Usuarios;              // log-in lookup: every real user
    db::Query Qy_Medicos;               // every doctor picker
    db::Query Qy_get_dados;             // one user's data (no password)
    db::Query Qy_existe_administrador;  // the administrator rule
    db::Query Qy_Ins;
    db::Query Qy_Up;
    db::QueryModel Ds_lista;
    db::QueryModel Ds_Usuarios;
    db::QueryModel Ds_Medicos;

    // Writes one USUARIOS row and returns its key (-2: Alterar without a key).
    // `Senha` is the typed password: it is stored hashed. On an alteration an
    // empty `Senha` keeps the stored password (the form never shows it back).
    //
    // An alteration with the form's loaded copy (Carregado) writes only what
    // the user changed, each column while it still holds what was loaded: a
    // right another workstation gave or took meanwhile, or a name it
    // corrected, is kept unless this user changed it too, which refuses the
    // save (db::ChangedElsewhere, the copy refreshed). The administrator rule
    // is met only by a write that takes the right away.
    int Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, double Valor_Consulta, const QString &CPF,
                      const QString &Senha, const QString &CRM, const QString &Especialidade, const QString &Nome,
                      const QString &Descricao, const QString &Email, const QString &Administrador,
                      const QString &Acesso_Info_Adicional, const QString &Acesso_Agendar,
                      db::LoadedRow *Carregado = nullptr);

    // True when a real user (key above 0) other than `Codigo` is an administrator.
    bool existe_administrador(int Codigo);
    void Altera_Logado(int Codigo, bool Logado);
    bool Logado(int Codigo);

    // Checks a typed password against the user's stored one. A legacy
    // plain-text password that matches is replaced by its hash at once
    // (committed). False for an unknown user.
    bool Confere_Senha(int Codigo, const QString &Senha);
    // Stores the hash of `Senha` as the user's password, committed.
    void Altera_Senha(int Codigo, const QString &Senha);

    // Deletes a user with his agenda template, messages, appointments,
    // patients and daily notes in one transaction; his audit rows are kept
    // (they pass to the seed user -1). Either everything goes or nothing does:
    // a refused step rolls the whole unit back and is shown. True when the
    // user was deleted.
    bool Exclui_Usuario(int Codigo, QAction *Menu);
    // The first part of that: the user's dependent rows, left pending on
    // Trans_Up for the user row's own delete to commit. On a failure the
    // transaction is rolled back, a refusal is shown and false returned;
    // other errors are rolled back and thrown on.
    bool Exclui_Dependentes_Usuario(int Codigo);

private:
    // Run on Trans_Up before a write that may take an administrator away (an
    // alteration without the right, a delete). The checks the screens make
    // read what was committed before the user pressed the button; here the
    // user's row and, when he is an administrator, every other
    // administrator's stay locked until the unit ends, so two workstations
    // cannot each take away the administrator the other counted on. Throws
    // the rule's refusal when the user is the last administrator, and a "try
    // again" when another workstation holds one of those rows.
    void Trava_Administradores(int Codigo);
};

extern TDmUsuarios *DmUsuarios;
