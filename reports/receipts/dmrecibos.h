#pragma once
// Receipts: the list of the receipts frame, the writer of RECIBOS and the
// last signature name and city each doctor used.
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include <QDateTime>
#include <QObject>
#include <QString>

namespace db { class LoadedRow; }

class TDmRecibos : public QObject
{
    Q_OBJECT
public:
    explicit TDmRecibos(QObject *parent = nullptr);
    ~TDmRecibos() override;

    // Line 3 takes the frame's filter, line 4 its order.
    db::Query Qy_Lista;
    db::QueryModel Ds_Lista;
    db::Query Qy_Ins;
    db::Query Qy_Up;
    db::Query Qy_Get_Ultima_Assinatura;

    // Writes one receipt and returns its key, or -2 for an update without a
    // key (nothing written). The value is stored rounded to cents, so what
    // is printed in figures and in words is what is stored; one below zero
    // or above Valor_Maximo is refused (ERangeError), nothing written. An
    // update with the dialog's loaded copy writes only the columns the user
    // changed, each while the row still holds what was loaded there.
    int Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, int Cod_Agenda, int Cod_Medico,
                      double Valor, const QDateTime &Data, const QString &Cidade, const QString &Para,
                      const QString &Referencia, const QString &Assinatura, const QString &CPF,
                      db::LoadedRow *Carregado = nullptr);

    // From the doctor's most recent receipt: the signature name (Campo 1) or
    // the city (any other Campo); empty when the doctor has no receipt.
    QString Get_Max_Info(int Cod_Medico, int Campo);

    // An amount as receipts keep it: rounded to cents.
    static double Arredonda_Centavos(double Valor);
    // The largest amount the receipt can write out in words.
    static constexpr double Valor_Maximo = 4294967295.99;
    // The message that refuses a larger one.
    static QString Texto_Valor_Maximo();
};

extern TDmRecibos *DmRecibos;
