#pragma once
// The receipts list frame, hosted by the main window under "Recibos": the
// receipts of a period and a doctor, opened and deleted only by the doctor who
// owns them, printed one by one or as a listing with its total.
#include "core/family/listframe.h"
#include <QDateTime>

namespace ui { class DateEdit; class LookupCombo; }

class TFrRecibos : public TFrLista
{
    Q_OBJECT
public:
    explicit TFrRecibos(QWidget *parent = nullptr);

    ui::DateEdit *EdData1 = nullptr;   // "De:"
    ui::DateEdit *EdData2 = nullptr;   // "A:"
    ui::LookupCombo *EdMedico = nullptr;
    QWidget *LbMedico = nullptr;
    ui::BitBtn *BtImprimir = nullptr;
    ui::BitBtn *BtListagem = nullptr;

    void Inicializa() override;
    void Atualiza_Lista() override;

    // Previews one receipt from these values (see recibos::Imprime_Recibo).
    void Imprime_Recibo(const QString &Para, const QString &Referencia, const QString &Assinatura, double Valor,
                        const QDateTime &Data, int Cod_Medico, const QString &Cidade, const QString &CPF);

public slots:
    // The selected receipt, for any user.
    void BtImprimirClick();
    // The receipts as listed now, with their total.
    void BtListagemClick();

protected:
    db::Query *Query_Lista() const override;
    QString Tabela() const override { return QStringLiteral("Recibos"); }
    QString Campo_Chave() const override { return QStringLiteral("cod_recibo"); }
    QString Campo_Nome() const override { return QStringLiteral("para"); }
    Filtro Monta_Filtro() override;
    QString Ordem() const override { return QStringLiteral("order by data"); }
    int Linha_Filtro() const override { return 3; }
    int Linha_Ordem() const override { return 4; }
    TFCad_Base *Dialogo() override;
    bool Recusa_Alteracao(int Codigo) override;
    bool Recusa_Exclusao(int Codigo) override;

private:
    // The owner of the selected receipt is the logged user.
    bool doUsuario() const;
    // Columns in the order Data, Médico, Para, Valor.
    void ordenaColunas();
    bool m_iniciando = false;
};

extern TFrRecibos *FrRecibos;
