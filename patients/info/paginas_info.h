#pragma once
// The additional-information pages of the patient form: one tab per option
// with the page's history and an entry box above it, the dated entry stamp
// (Ctrl+Insert, "Nova Entrada", the documents' hand-back), the evolution
// models on F1, and the pages' part of the patient's save.
//
// The save builds the texts of every page apart from the boxes; the history
// boxes show them only once the save has committed, so a failed save leaves
// the page as it was and its retry adds the entry once.
#include <QObject>
#include <QString>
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
    // Writes the pages of the patient on Transacao (not committed): the
    // user's rows of the patient are replaced. Nothing for a user who may
    // not save them.
    void Grava(bool Automatico, int Cod_Paciente, db::Transaction *Transacao);
    // The save committed: the histories show what was written.
    void Confirmado();
    // The save failed: what it built is forgotten.
    void Desfeito() { m_gravados.clear(); }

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
    std::vector<Texto_Pagina> m_gravados;
};

// Line breaks as the boxes hold them (LF) and as the rows store them (CR LF).
QString Texto_Para_Caixa(const QString &Texto);
QString Texto_Para_Banco(const QString &Texto);
