/*
 * Declares the template dialog over table atestados and its list frame. The frame's "Gerar texto"
 * button reaches the text dialog only through the static Abre_Texto hook, which nothing in these
 * classes assigns.
 */
#pragma once
// Text templates: the list frame "Textos" and the template dialog.
#include "core/family/editdialog.h"
#include "core/family/listframe.h"
#include <functional>

class QLineEdit;
class QPlainTextEdit;

class TFCad_Textos : public TFCad_Base
{
    Q_OBJECT
public:
    explicit TFCad_Textos(QWidget *parent = nullptr);
    ~TFCad_Textos() override;

    // Preenche_Campos fills these from columns NOME and ATESTADO, and Grava reads them back.
    QLineEdit *EdNome = nullptr;
    QPlainTextEdit *MeTexto = nullptr;

protected:
    QString Tabela() const override { return QStringLiteral("atestados"); }
    QString Assunto() const override { return QStringLiteral("Este texto"); }
    void Preenche_Campos(db::Query &Registro) override;
    bool Valida() override;
    Nome_Unico Nome_Registrado() const override;
    int Grava() override;
    QWidget *Primeiro_Campo() const override;
};

extern TFCad_Textos *FCad_Textos;
TFCad_Textos *Cria_FCad_Textos();

class TFrTextos : public TFrLista
{
    Q_OBJECT
public:
    explicit TFrTextos(QWidget *parent = nullptr);

    QLineEdit *EdNome = nullptr;
    // BtGerar_TextoClick checks this button's enabled state before it calls the hook.
    ui::BitBtn *BtGerar_Texto = nullptr;

    // Shows the text dialog with its template picker on this key.
    static inline std::function<void(int Cod_Atestado)> Abre_Texto;

public slots:
    void BtGerar_TextoClick();

protected:
    db::Query *Query_Lista() const override;
    QString Tabela() const override { return QStringLiteral("atestados"); }
    // This is the key column of atestados, the column the template insert returns.
    QString Campo_Chave() const override { return QStringLiteral("cod_atestado"); }
    Filtro Monta_Filtro() override;
    TFCad_Base *Dialogo() override;
};

extern TFrTextos *FrTextos;
