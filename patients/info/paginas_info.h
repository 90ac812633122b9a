#pragma once
// The additional-information pages of the patient form: one tab per option
// with the page's history and an entry box above it, the dated entry stamp
// (Ctrl+Insert, "Nova Entrada", the documents' hand-back), the evolution
// models on F1, and the pages' part of the patient's save.
//
// The save builds the texts of every page apart from the boxes; the history
// boxes show them only once the save has committed, so a failed save leaves
// the page as it was and its retry adds the entry once. An entry joins the
// history as an append, so two workstations adding entries to one page both
// reach it, in the order saved. An entry a timed save keeps before it joins
// the history is a draft of this workstation and user, apart from every
// other's. A history an administrator edited is written only while it still
// holds what was loaded; edited at both places it stays in conflict, marked,
// until the user saves on purpose or takes the stored one.
#include "platform/db/loadedrow.h"
#include "platform/db/unitofwork.h"
#include "platform/ui/rowbinding.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QPlainTextEdit;
class QTabWidget;
class QWidget;
namespace db { class Transaction; }
namespace ui { class BitBtn; }
class TFModelo_Evolucao;

class TPaginas_Info : public QObject
{
    Q_OBJECT
public:
    // Abas: the form's pages; Estacionamento: the hidden page that holds
    // Grupo_Fisicos while no page of physical examinations is there.
    TPaginas_Info(QTabWidget *Abas, QWidget *Estacionamento, QWidget *Grupo_Fisicos, ui::BitBtn *BtNova_Evolucao,
                  QObject *parent = nullptr);
    ~TPaginas_Info() override;

    struct Pagina
    {
        int Cod = 0;
        QString Descricao;
        QWidget *Aba = nullptr;
        QPlainTextEdit *Historico = nullptr;  // "edmemo" + COD
        QPlainTextEdit *Entrada = nullptr;    // "edmemo_novo" + COD
        // The page's row as loaded (0: none yet), its history as stored and
        // the entry as loaded (this workstation's and user's draft).
        int Cod_Linha = 0;
        QString Texto_Banco, Auto_Banco;
        // An entry kept by a timed save before drafts were each
        // workstation's own: shown once, then cleared from the page's row.
        QString Legado;
        // The history as this form loaded it, as edited here and, once a
        // save met another workstation's edit of it, as stored there: in
        // conflict while edited at both places.
        db::LoadedRow Historico_Carregado;
        bool Conflito() const { return Historico_Carregado.isConflict(QStringLiteral("TEXTO")); }
    };
    const std::vector<Pagina> &Paginas() const { return m_paginas; }

    // Set while a document's text is copied into its page: that page's
    // prompts are left out of the stamp.
    bool Copiando_Receita = false;
    bool Copiando_Exames = false;

    // Rebuilds the pages for the patient (0: a new one) as the logged user
    // may see them.
    void cria_tabs(int Cod_Paciente);
    // The entry boxes' keys: Ctrl+Insert stamps, F1 inserts an evolution model.
    void MemoKeyDown(QPlainTextEdit *Entrada, int Key, Qt::KeyboardModifiers Shift);
    // "Nova Entrada": stamps the entry box of the page shown.
    void BtNova_EvolucaoClick();
    // Shows "Nova Entrada" for the page now shown (leaves it on the
    // laboratory page).
    void Atualiza_Nova_Entrada();

    enum class Copia { Receita, Exames };
    // The stamp a document's hand-back puts before its text.
    void Carimbo_Copia(QPlainTextEdit *Entrada, Copia Tipo);

    // What one page's row will hold after the save.
    struct Texto_Pagina
    {
        int Cod_Opcao = 0;
        QString Texto;             // the history
        QString Texto_Auto_Salvar; // the entry not yet in the history
    };
    // The texts of every page for a manual or an automatic save, with
    // line breaks as stored (CR LF). The boxes are not touched.
    std::vector<Texto_Pagina> Textos(bool Automatico) const;
    // Writes the pages of the patient that changed since they loaded on
    // Transacao (not committed): a new row for a page that had none, the
    // changed texts of the others while they still hold what was loaded.
    // ChangedElsewhere when some page's row no longer does (the caller then
    // takes the whole save back). Nothing for a user who may not save them.
    db::RowWrite Grava(bool Automatico, int Cod_Paciente, db::Transaction *Transacao);
    // A save that writes the patient gives every page shown a row, empty
    // when nothing was typed on it: the pages without one get it here (after
    // Grava, on the same transaction), unless another workstation's is there.
    void Completa(int Cod_Paciente, db::Transaction *Transacao);
    // The histories as fields of the form's binding: named by their page,
    // marked in the box, taking what is stored there.
    QList<ui::RowBinding::Field> Campos();
    // A page's boxes differ from what it loaded, or an entry waits to go
    // into its history (a manual save would put it there).
    bool Alterado() const;
    // The save committed: the histories show what was written, and it is
    // what the pages loaded now.
    void Confirmado();
    // The save failed: what it built is forgotten.
    void Desfeito() { m_gravados.clear(); }
    // A save met another workstation's change: every page's stored texts
    // become its loaded ones and show in the boxes the user did not change;
    // a box he changed keeps his text; a history changed at both places is in
    // conflict. Reads on Transacao.
    void Rebase(int Cod_Paciente, db::Transaction *Transacao);

    // The picker of evolution models, created on first use.
    static TFModelo_Evolucao *Seletor_Modelos();

protected:
    bool eventFilter(QObject *Objeto, QEvent *Evento) override;

private:
    void libera();
    const Pagina *paginaDe(const QPlainTextEdit *Entrada) const;
    const Pagina *paginaAtual() const;
    void carimba(QPlainTextEdit *Entrada);
    void insereModelo(QPlainTextEdit *Entrada);

    QTabWidget *m_abas;
    QWidget *m_estacionamento;
    QWidget *m_fisicos;
    ui::BitBtn *m_nova;
    std::vector<Pagina> m_paginas;
    struct Gravado
    {
        int Cod_Opcao = 0;
        int Cod_Linha = 0;
        QString Texto, Auto;
        bool Historico = false;  // the history was written (its conflict ends)
    };
    std::vector<Gravado> m_gravados;
    bool m_gravou_manual = false;
};

// Line breaks as the boxes hold them (LF) and as the rows store them (CR LF).
QString Texto_Para_Caixa(const QString &Texto);
QString Texto_Para_Banco(const QString &Texto);
