#pragma once
// The additional-information pages of the patient record: the options (one
// page each, "OPCOES_INFO_ADICIONAIS") and the texts of a patient per option
// and doctor ("INFO_ADICIONAIS").
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "platform/db/transaction.h"
#include <QObject>

class TDmOpcoes_Info_Adicional : public QObject
{
    Q_OBJECT
public:
    explicit TDmOpcoes_Info_Adicional(QObject *parent = nullptr);
    ~TDmOpcoes_Info_Adicional() override;

    // The options dialog's pending unit of work.
    db::Transaction Trans_Opcoes;
    db::Query Qy_Lista;  // cod, descricao; line 2 free; by descricao
    db::QueryModel Ds_Lista;
    db::Query Qy_Ins;
    db::Query Qy_Up;
    db::Query Qy_remedios;  // options of the medications kind
    db::Query Qy_exames;    // options of the requested-exams kind

    // Writes one option on Trans_Opcoes; returns its key (-2: update without a key).
    int Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, const QString &Descricao);
    // Whether some option other than Codigo already has this description,
    // as the dialog's pending unit of work sees it.
    bool Existe_Descricao(const QString &Descricao, int Codigo = -1);
    // Whether any committed patient text refers to the option.
    bool Em_Uso(int Codigo);
};

class TDmInformacoes_Adicionais : public QObject
{
    Q_OBJECT
public:
    explicit TDmInformacoes_Adicionais(QObject *parent = nullptr);
    ~TDmInformacoes_Adicionais() override;

    db::Transaction Trans_Info;
    // One patient's text of one option and doctor (:cod_paciente, :cod_medico, :cod).
    db::Query Qy_Lista;
    db::Query Qy_Ins;
    db::Query Qy_Up;
    // Every text of a patient and option, committed (:cod_paciente, :cod_opcao).
    db::Query Qy_get_dados;

    // Writes one text; on Transacao when given (the patient form's save),
    // else on Trans_Info. Returns its key (-2: update without a key).
    int Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, int Cod_Opcao, int Cod_Paciente,
                      const QString &Texto, const QString &Texto_Auto_Salvar, int Cod_Medico,
                      db::Transaction *Transacao = nullptr);

    // The drafts: an entry a timed save keeps before it joins a page's
    // history belongs to this running copy of the program on this computer
    // and its logged user, apart from every other's
    // (RASCUNHOS_INFO_ADICIONAIS, made here on a practice older than it; its
    // ESTACAO is the computer's name, '#' and the copy's identity). The draft
    // of one page, null when none: this copy's own, or else one of this
    // computer that no running copy holds any more, which becomes this
    // copy's (committed at once, in a transaction of its own). A draft
    // another running copy holds is never returned.
    QVariant Rascunho(db::Transaction &Transacao, int Cod_Paciente, int Cod_Opcao, int Cod_Medico);
    // Keeps Texto as this copy's draft, one statement that inserts or
    // updates; an empty text removes it. Nothing committed.
    void Grava_Rascunho(db::Transaction &Transacao, int Cod_Paciente, int Cod_Opcao, int Cod_Medico, const QString &Texto);
    // Makes the drafts' table when the practice has none; false when it
    // cannot be made (the read-only copy), or when the connection cannot be
    // marked as this copy's, and drafts are then not kept.
    bool Garante_Rascunhos();
};

extern TDmOpcoes_Info_Adicional *DmOpcoes_Info_Adicional;
extern TDmInformacoes_Adicionais *DmInformacoes_Adicionais;
