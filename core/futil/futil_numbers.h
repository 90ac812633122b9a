#pragma once
// The number routines of the utility service: amounts and numbers in words,
// ages, the Sunday that opens a week, typed amounts, cents. TFUtil (futil.h)
// inherits them, so they are called as FUtil->... or TFUtil::...
#include <QDate>
#include <QDateTime>
#include <QString>
#include <stdexcept>

// A text that is not a number where one was expected.
class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }
private:
    QString m_message;
};

// A value outside the range a routine accepts.
class ERangeError : public std::runtime_error
{
public:
    explicit ERangeError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }
private:
    QString m_message;
};

class TFUtil_Numeros
{
public:
    static QString Numero_Por_Extenso(quint32 Numero);
    static QString Get_Valor_Por_Extenso(double Valor, bool Com_Moeda);
    // "05 de março de 2027": in Portuguese whatever the machine's language.
    static QString Data_Por_Extenso(const QDate &Data);
    static quint16 Calcula_Idade(const QDateTime &Data_Nasc, const QDateTime &Data_Referencia);
    static QDateTime Get_Ultimo_Domingo(const QDateTime &Data);
    static double StrToReal(const QString &Texto);
    static int FloatToInt(bool Centavos, double Valor);
    static QString RealToStr(int Decimais, double Valor);
    static bool TryStrToInt(const QString &Texto);
};
