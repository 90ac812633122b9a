/*
 * Declares the medicine dialog, whose fields map to the remedios columns, and the list frame over
 * remedios, keyed by cod_remedio. The frame reaches the groups' frame and the prescription dialog
 * only through two static std::function hooks set from outside the frame. While a hook is empty,
 * its button does nothing.
 */
#pragma once
// Medicines: the list frame "Remédios" and the medicine dialog.
#include "core/family/editdialog.h"
#include "core/family/listframe.h"
#include <functional>

class QLineEdit;
class QPlainTextEdit;
namespace ui { class LookupCombo; class SpeedButton; }

class TFCad_Remedio : public TFCad_Base
{
    Q_OBJECT
public:
    explicit TFCad_Remedio(QWidget *parent = nullptr);
    ~TFCad_Remedio() override;

    QLineEdit *EdNome = nullptr;
    QLineEdit *EdFarmaco = nullptr;
    // Its key is a group's COD_GRUPO; Valida refuses a key of 0 or below.
    ui::LookupCombo *CbGrupo = nullptr;
    QLineEdit *EdForma = nullptr;
    QLineEdit *EdVia = nullptr;
    QPlainTextEdit *MeDescricao = nullptr;         // DESCRICAO: the default instructions, printed
    QPlainTextEdit *MeDescricao_Medica = nullptr;  // DESCRICAO_MEDICA: stored only
    // Opens the group dialog modally, so a group can be added without leaving this dialog.
    ui::BitBtn *BtNovo_Grupo = nullptr;

public slots:
    void BtNovo_GrupoClick();

protected:
    QString Tabela() const override { return QStringLiteral("remedios"); }
    void Preenche_Campos(db::Query &Registro) override;
    bool Valida() override;
    int Grava() override;
    QWidget *Primeiro_Campo() const override;
};

extern TFCad_Remedio *FCad_Remedio;
TFCad_Remedio *Cria_FCad_Remedio();

class TFrRemedios : public TFrLista
{
    Q_OBJECT
public:
    explicit TFrRemedios(QWidget *parent = nullptr);

    QLineEdit *EdNome = nullptr;
    QLineEdit *EdFarmaco = nullptr;
    // A key above 0 restricts the list to that group; otherwise the list is not filtered by group.
    ui::LookupCombo *CbGrupo = nullptr;
    ui::BitBtn *BtGrupos = nullptr;
    ui::BitBtn *BtGerar_Receita = nullptr;

    // Shows the prescription dialog with no patient preset.
    static inline std::function<void()> Abre_Receita;
    // Shows the medicine groups' frame in the main window.
    static inline std::function<void()> Abre_Grupos;

public slots:
    void BtGruposClick();
    void BtGerar_ReceitaClick();

protected:
    db::Query *Query_Lista() const override;
    QString Tabela() const override { return QStringLiteral("remedios"); }
    QString Campo_Chave() const override { return QStringLiteral("cod_remedio"); }
    // Uses the r. alias, which the filter clauses in Monta_Filtro also use.
    QString Ordem() const override { return QStringLiteral("order by r.nome"); }
    int Linha_Filtro() const override { return 3; }
    int Linha_Ordem() const override { return 4; }
    Filtro Monta_Filtro() override;
    TFCad_Base *Dialogo() override;
};

extern TFrRemedios *FrRemedios;
