#pragma once
// The patient register's data: PACIENTES and the patient's dependent rows
// (procedures, reminders, attached files, laboratory and physical values),
// the lookups of patients, the start-up queries of birthdays, due reminders
// and yesterday's procedures, the queries behind the print-model placeholders
// and the two report queries of a doctor's procedures and patients.
//
// Created at start-up; creating it opens nothing.
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "platform/db/transaction.h"
#include "platform/db/loadedrow.h"
#include "platform/db/unitofwork.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/typeahead.h"
#include "printing/models/campos_impressao.h"
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <array>
#include <functional>

class QComboBox;

// The text columns of one patient, as the form and the booking dialog hand
// them to the writer. Flags are "S" or "N".
struct TDados_Paciente
{
    QString CEP, FONES_ANTIGO, FONE, CELULAR, ESTADO_CIVIL, NOME, PROFISSAO, NATURALDE, ENDERECO, CONVENIO,
        MATRICULA_CONVENIO, ACOMODACAO, INDICACAO, BAIRRO, NUM_REGISTRO, CIDADE, EMAIL, ESTADO, RG, CPF, SEXO, COR,
        TIPO_SANGUINEO;
    QString LISTA_NEGRA = QStringLiteral("N");
    QString LISTA_NEGRA_OBS;
    // A_ flags and B_ notes in the order of Antecedentes.
    std::array<QString, 16> A{QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"),
                              QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"),
                              QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"),
                              QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N")};
    std::array<QString, 16> B;
};

class TDmPacientes : public QObject
{
    Q_OBJECT
public:
    // The suffixes of the sixteen antecedent columns (A_ flag, B_ note), in order.
    static const std::array<const char *, 16> Antecedentes;
    // Get_Cod_Paciente's answer when no patient has the name, and when
    // several have it.
    static constexpr int Sem_Paciente = -1234;
    static constexpr int Homonimos = -1235;

    explicit TDmPacientes(QObject *parent = nullptr);
    ~TDmPacientes() override;

    // The patient form's pending unit of work: its dependent rows, and the
    // first save of a new patient with them (read_committed, rec_version, nowait).
    db::Transaction Trans_Exames_Pacientes;

    // The patient list: its rows are chosen and ordered from the line
    // Lista_Colunas to the order line; a list that sorts reads each row's
    // columns by its key in the lines around them (Forma_Lista).
    db::Query Qy_Lista;
    static constexpr int Lista_Colunas = 1;
    static constexpr int Lista_Filtro = 5;
    static constexpr int Lista_Ordem = 6;
    db::QueryModel Ds_Lista;
    db::Query Qy_Ins;                   // returns COD
    db::Query Qy_Pacientes;             // lookup "Pacientes" (line 2 a caller's filter)
    db::QueryModel Ds_Pacientes;
    db::Query Qy_Pacientes2;            // the name boxes' screens (line 2 the box's doctor filter)
    db::Query Qy_Busca;                 // Get_Cod_Paciente
    db::Query Qy_get_dados;             // one patient, every column
    db::Query Qy_up_cod_vorn;
    db::Query Qy_up_ocupado;            // the soft lock
    db::Query Qy_get_num_registro;
    db::Query Qy_niver;                 // today's birthdays; :HOJE (NULL: the server's date); line 5 free
    db::QueryModel Ds_niver;
    db::Query Qy_lembretes;             // due unread reminders; :HOJE as above; line 5 free
    db::QueryModel Ds_lembretes;
    db::Query Qy_ler_lembrete;
    db::Query Qy_exames_ontem;
    db::Query Qy_Lista_Exames;          // a patient's procedures (lines from Qy_lista_exames_aux)
    db::QueryModel Ds_Lista_Exame;
    db::Query Qy_lista_exames_aux;
    db::Query Qy_Ins_Exame;
    db::Query Qy_Up_Exame;
    db::Query Qy_lista_lembretes;
    db::QueryModel Ds_lista_lembretes;
    db::Query Qy_ins_lembrete;
    db::Query Qy_up_lembrete;
    db::Query Qy_arquivos;
    db::QueryModel Ds_arquivos;
    db::Query Qy_ins_arquivo;
    db::Query Qy_up_arquivo;
    db::Query Qy_del_arquivo;
    db::Query Qy_data_laboratoriais;
    db::Query Qy_data_fisicos;
    db::Query Qy_laboratoriais;
    db::Query Qy_fisicos;
    db::Query Qy_del_laboratoriais;
    db::Query Qy_del_fisicos;
    db::Query Qy_ins_laboratorial;
    db::Query Qy_ins_fisico;
    db::Query qy_imp_modelo;            // print-model patient fields, :cod the patient
    db::QueryModel Ds_imp_modelo;
    db::Query qy_imp_modelo1;           // print-model doctor fields, never the password; :cod the user
    db::QueryModel Ds_imp_modelo1;
    db::Query Qy_rel_procedimentos;     // :cod_medico; lines 5 and 16 the period filters
    db::Query Qy_rel_pacientes_medico;  // :cod_medico; lines 4 and 19 the period filters

    // The next free numeric registration number ("0" when none), as it
    // stands now: a hint only, since another workstation may take it first
    // (a new patient takes his when written: patients::takeRegistrationNumber).
    // A failure to read it goes on to the caller.
    QString get_num_registro();

    // Inserts one PACIENTES row and returns its key. An existing patient is
    // written only through what a form loaded (Altera_Alterados): an update
    // (Alterar) writes nothing here and gives -2. The row goes on Transacao
    // (Trans_Up when none). With Commit the transaction is committed, then
    // the list is refreshed (Atualizar), and unless Salvar_Automatico the
    // patient lookups are reopened and the audit-log row written; without
    // Commit the caller does that after its own commit through Apos_Gravar.
    // On an error with Commit the transaction is rolled back; the error goes
    // on to the caller.
    // The patient's columns as every writer of the row names them, from
    // what a form or the booking dialog holds.
    static db::RowValues Colunas_Paciente(const TDados_Paciente &Dados, int Cod_Medico, const QDateTime &Data_Nasc,
                                          const QDate &Validade);
    int Insere_Altera(bool Salvar_Automatico, bool Atualizar, bool Commit, bool Alterar, int Codigo, int Cod_Medico,
                      const QDateTime &Data_Nasc, const QDate &Validade, const TDados_Paciente &Dados,
                      db::Transaction *Transacao = nullptr);
    // Writes the patient's row as a form loaded it (Carregado, keyed by its
    // code): only the columns the user changed, each while it still holds
    // what was loaded, on Transacao, not committed. A timed save leaves a
    // column in conflict alone. A patient deleted at another workstation is
    // a db::ChangedElsewhere, whether or not anything changed. Notes for
    // Apos_Gravar whether a lookup shows what was written. The one writer of
    // an existing patient's row.
    db::RowWrite Altera_Alterados(const db::LoadedRow &Carregado, db::LoadedRow::Intent Intencao,
                                  db::Transaction *Transacao);
    // The form's pending unit of work holds a write (a procedure, a reminder,
    // an attachment added or removed) not committed yet.
    bool Tem_Pendentes();

    // What follows a committed patient write. When the write changed what a
    // patient lookup shows (a new patient, another name, plan or doctor), the
    // other workstations' lookups are told too (they reload at their next
    // look); any other write, every automatic save among them, tells nobody.
    void Apos_Gravar(bool Salvar_Automatico, bool Atualizar, bool Alterado, const QString &Nome);

    // How many names a patient box reads at a time: a screen of its list.
    static constexpr int Linhas_Tela = 40;
    // Makes the combo a box of the patients a doctor may pick (Cod_Medico's
    // own and the unassigned ones when patients are separated per doctor,
    // every patient otherwise) and reads its first screen for the text it
    // shows: as the user types, it reads the screen of those patients from
    // what was typed on, along the name index, never the whole register.
    // Each row carries the patient's code, so the one chosen is known by it
    // (ui::typeAheadKey), and his detail (Detalhe_Sql) beside his name.
    void Carregar_Combo(int Cod_Medico, QComboBox *Combo);
    // That screen: the patients from Prefixo on, by name (Separar: only
    // those of Cod_Medico and the unassigned ones).
    QList<ui::TypeAheadRow> Pacientes_A_Partir(const QString &Prefixo, bool Separar, int Cod_Medico);
    // What tells a patient apart from another of his name in a list, from
    // what the practice keeps of him: his registration number and birth
    // date ("Reg. 12 · Nasc. 04/03/1980"), or his phone ("Tel. ...") when
    // one of them is missing. An SQL expression on PACIENTES `Alias`, so a
    // screen of rows reads it as one column.
    static QString Detalhe_Sql(const QString &Alias);
    // The code of the one patient with this name (compared as the practice
    // keeps names: patients::normalizedName) among those Carregar_Combo
    // lists: Sem_Paciente when none has it, Homonimos when several do, so a
    // name never stands for one of two. Read on Transacao when given (a
    // booking reads it under its own lock), else on the main window's.
    int Get_Cod_Paciente(const QString &Nome, int Cod_Medico, db::Transaction *Transacao = nullptr);
    // The document dialogs' patient pickers, which offer the patients the
    // patient list shows the logged user: the screen of them (code, name,
    // detail) from Prefixo on, by name; and a screen that holds the patient
    // Cod, empty when he is not one of them.
    QList<ui::LookupRow> Tela_Pacientes(const QString &Prefixo);
    QList<ui::LookupRow> Tela_Com_Paciente(int Cod);
    // Those two as a picker reads them, through the module of the moment.
    static ui::LookupSearch Busca_Pacientes();
    // The patient list's doctor filter, a condition on PACIENTES p with the
    // parameter F_MEDICO, and the doctor the logged user is held to: his own
    // code when he is a doctor and the practice separates patients per
    // doctor, -1 (no filter) otherwise. The patient list and the document
    // dialogs' patient pickers (the lookup "Pacientes") both apply it.
    static const QString Filtro_Medico;
    // The patient list's order along the name index; Forma_Lista gives a
    // list statement (as Qy_Lista's lines) the form its order line suits.
    static const QString Ordem_Nome;
    static void Forma_Lista(db::Query &Lista);
    static int Medico_Restrito();
    // Reopens the lookup "Pacientes" with the patients the logged user may
    // pick: those the patient list shows him before any search.
    void Abre_Qy_Pacientes();

    // A procedure row and a reminder row, pending in the form's unit of
    // work; an alteration with its dialog's loaded copy (Carregado) writes
    // through it (writeChildRow).
    int Insere_Altera_Exame(bool Atualizar, bool Commit, bool Alterar, int Codigo, int Cod_Paciente, int Cod_Exame,
                            int Cod_Medico, const QDateTime &Data, const QString &Faturado, const QString &Obs,
                            db::LoadedRow *Carregado = nullptr);
    int Insere_Altera_Lembrete(bool Atualizar, bool Commit, bool Alterar, int Codigo, int Cod_Paciente,
                               int Cod_Medico, const QDate &Data, const QString &Motivo,
                               db::LoadedRow *Carregado = nullptr);
    // Pending in the form's unit of work; with Commit written on a short
    // transaction of its own and committed at once (an attachment added to a
    // saved patient is kept whatever the form's later answer). An alteration
    // with the row as the page loaded it writes only the date or description
    // the user changed, each while the row still holds what was loaded
    // (db::ChangedElsewhere otherwise, the copy refreshed, nothing written).
    int Insere_Altera_Arquivo(bool Alterar, int Codigo, int Cod_Paciente, const QDate &Data, const QString &Descricao,
                              const QString &Extensao, bool Commit = false, db::LoadedRow *Carregado = nullptr);
    // Deletes the attachment row (pending); its file goes once that delete
    // is committed through Confirma_Pendentes. With Commit the delete is
    // committed at once on its own transaction and the file goes with it.
    void deleta_arquivo(int Codigo, const QString &Extensao, bool Commit = false);

    // Commits the pending unit of work, then deletes the files whose rows it
    // removed. Files of rows it added are kept.
    void Confirma_Pendentes();
    // Rolls the pending unit of work back (errors ignored): the files of
    // rows it removed stay, the files given to Arquivo_Pendente go.
    void Desfaz_Pendentes();
    // A file copied for a row that is still pending: removed if that row is
    // rolled back.
    void Arquivo_Pendente(const QString &Caminho);
    // A row of this unit of work is committed only with its file on the
    // share: one whose file vanished (deleted by hand, a folder moved) would
    // be kept pointing at nothing. Throws std::runtime_error naming the file.
    void Verifica_Arquivos_Pendentes() const;
    // A file whose row this unit of work deletes: removed once that delete
    // is committed, kept if it is rolled back.
    void Apagar_Apos_Confirmar(const QString &Caminho);

    // The file of an attachment row; empty when the stored extension is not
    // a safe one (Extensao_Valida), so no path is ever built from it.
    static QString Arquivo_Anexo(int Codigo, const QString &Extensao);
    // An extension as stored with an attachment: empty, or a dot followed by
    // at most nine characters, none a path separator, no "..", no control
    // character.
    static bool Extensao_Valida(const QString &Extensao);

    // The after-scroll handler of Qy_Lista_Exames: tells the patient form
    // whether the current row is a hand-entered procedure and whether it
    // has a Vorn report.
    void Qy_Lista_ExamesAfterScroll(db::Query &Query);
    std::function<void(bool Manual, bool Laudo_Vorn)> Ao_Mover_Exames;
    // The print-model placeholders of one patient (qy_imp_modelo) or one
    // user (qy_imp_modelo1), as the renderer fills them; with no code, the
    // placeholders alone, as the designer offers them.
    Placeholders patientPlaceholders(std::optional<int> Cod);
    Placeholders doctorPlaceholders(std::optional<int> Cod_Usuario);
    // The calculated fields of qy_imp_modelo (FONES, sexo1, Hoje).
    void qy_imp_modeloCalcFields(db::Query &Query);

    // Writes one child row through its insert or update statement (the
    // values bound by name, the key by Chave on an update) and returns its
    // key: the insert's RETURNING, or the one given. An update (or a delete
    // through it) whose row is gone, deleted at another workstation, throws
    // with Texto_Registro_Excluido.
    //
    // An update with the row as its dialog loaded it (Carregado; the names of
    // Valores are its columns) writes, on the statement's transaction, only
    // the columns the user changed, each while the row still holds what was
    // loaded there: a column another workstation changed meanwhile and this
    // user did not is kept; one changed at both places, or a row deleted
    // there, throws db::ChangedElsewhere with the copy refreshed and nothing
    // written.
    static int writeChildRow(db::Query &q, bool Alterar, int Codigo, const QString &Chave,
                             const QList<QPair<QString, QVariant>> &Valores, db::LoadedRow *Carregado = nullptr);
    // The same through the statement of `Modelo`, on a short transaction of
    // its own that is committed before it returns (rolled back, and the
    // error passed on, when it fails): nothing of the form's pending unit of
    // work goes with it.
    static int writeChildRowCommitted(const db::Query &Modelo, bool Alterar, int Codigo, const QString &Chave,
                                       const QList<QPair<QString, QVariant>> &Valores,
                                       db::LoadedRow *Carregado = nullptr);

    // Whether the practice separates patients per doctor, as the database
    // says now (read on Transacao when given).
    bool Separar_Pacientes(db::Transaction *Transacao = nullptr);

private:
    void executa(db::Query &q);
    // A screen of patients (code, name, detail) from Prefixo on, by name,
    // with a doctor filter on PACIENTES p (Filtro_Medico or the booking's)
    // for Cod_Medico; empty filter, every patient.
    QList<ui::LookupRow> Tela(const QString &Prefixo, const QString &Filtro, int Cod_Medico);
    bool m_lookup_alterado = false;  // by the last write, until Apos_Gravar
    QStringList m_apagar_apos_commit;
    QStringList m_apagar_apos_rollback;
};

extern TDmPacientes *DmPacientes;
