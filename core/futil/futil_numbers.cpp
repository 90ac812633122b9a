// Amounts in words, ages, the Sunday that opens a week, typed amounts, cents. None of
// these depend on the machine's locale: the practice's conventions are fixed.
#include "core/futil/futil_numbers.h"
#include <cmath>

namespace {

// Indexed directly by numbers 0 to 19. Index 0 is never reached from Numero_Por_Extenso, which
// returns empty for zero.
const char *const kUnidades[20] = {"zero", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove",
                                   "dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete",
                                   "dezoito", "dezenove"};
// Indexed by the tens digit. Index 0 is empty and unused, because numbers below 20 use kUnidades.
const char *const kDezenas[10] = {"", "dez", "vinte", "trinta", "quarenta", "cinqüenta", "sessenta", "setenta",
                                  "oitenta", "noventa"};
// Indexed by the hundreds digit. "cem" is used only for exactly 100; 101 to 199 are written as
// "cento e ...".
const char *const kCentenas[10] = {"", "cem", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos",
                                   "setecentos", "oitocentos", "novecentos"};

QString word(const char *w) { return QString::fromUtf8(w); }

// Joins words with single spaces; empty pieces add nothing.
QString join(std::initializer_list<QString> parts)
{
    QStringList out;
    for (const QString &p : parts)
        if (!p.isEmpty())
            out << p;
    return out.join(QLatin1Char(' '));
}

// Delphi's %g with the decimal comma.
QString formatG(double v)
{
    // Uses 15 significant digits with a decimal comma, so 4294967295.99 prints as 4294967295,99 in
    // the range error.
    QString s = QString::number(v, 'g', 15);
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

QString TFUtil_Numeros::Data_Por_Extenso(const QDate &Data)
{
    static const char *const meses[12] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                          "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
    if (!Data.isValid())
        return QString();
    // Day padded to two digits and year to four: 5 March 2027 gives "05 de março de 2027".
    return QStringLiteral("%1 de %2 de %3")
        .arg(Data.day(), 2, 10, QLatin1Char('0'))
        .arg(QString::fromUtf8(meses[Data.month() - 1]))
        .arg(Data.year(), 4, 10, QLatin1Char('0'));
}

// Recursive: each branch writes its leading group and calls itself for the remainder, and zero
// yields an empty string. Examples: 21 gives "vinte e um"; 345 gives "trezentos e quarenta e
// cinco"; 1050 gives "um mil e cinquenta"; 1500 gives "um mil quinhentos".
QString TFUtil_Numeros::Numero_Por_Extenso(quint32 n)
{
    const auto w = [](quint32 x) { return Numero_Por_Extenso(x); };
    const QString e = QStringLiteral("e");
    if (n == 0)
        return QString();
    if (n < 20)
        return word(kUnidades[n]);
    if (n < 100)
        return n % 10 == 0 ? word(kDezenas[n / 10]) : join({word(kDezenas[n / 10]), e, word(kUnidades[n % 10])});
    if (n == 100)
        return word(kCentenas[1]);
    if (n < 200)
        return join({QStringLiteral("cento e"), w(n % 100)});
    if (n < 1000)
        return n % 100 == 0 ? word(kCentenas[n / 100]) : join({word(kCentenas[n / 100]), e, w(n % 100)});
    const QString mil = QStringLiteral("mil");
    if (n == 1000)
        return join({w(1), mil});
    if (n < 1100)
        return join({w(1), mil, e, w(n % 1000)});
    // For 1100 to 2000, no "e" is inserted: 1999 gives "um mil novecentos e noventa e nove".
    if (n <= 2000)
        return join({w(n / 1000), mil, w(n % 1000)});
    if (n < 2100)
        return join({w(2), mil, e, w(n % 1000)});
    if (n < 1000000)
        return join({w(n / 1000), mil, w(n % 1000)});
    if (n == 1000000)
        return join({w(1), QStringLiteral("milhão")});
    if (n < 1000100)
        return join({w(1), QStringLiteral("milhão"), e, w(n % 1000000)});
    if (n < 2000000)
        return join({w(1), QStringLiteral("milhão"), w(n % 1000000)});
    if (n < 1000000000)
        return join({w(n / 1000000), QStringLiteral("milhões"), w(n % 1000000)});
    if (n < 2000000000)
        return join({w(1), QStringLiteral("bilhão"), w(n % 1000000000)});
    return join({w(n / 1000000000), QStringLiteral("bilhões"), w(n % 1000000000)});
}

QString TFUtil_Numeros::Get_Valor_Por_Extenso(double Valor, bool Com_Moeda)
{
    const double maximo = 4294967295.99;
    // The negated comparison also rejects NaN, since every comparison with NaN is false.
    if (!(Valor >= 0) || Valor > maximo)
        throw ERangeError(QStringLiteral("%1 Valor fora da faixa %2..%3").arg(formatG(Valor), formatG(0), formatG(maximo)));
    const double inteiro = std::trunc(Valor);
    const quint32 i = static_cast<quint32>(inteiro);
    QString texto = Numero_Por_Extenso(i);
    // The currency word goes on the whole part only when it is nonzero: 0.25 with currency gives
    // "vinte e cinco centavos".
    if (Com_Moeda && i > 0)
        texto = join({texto, i == 1 ? QStringLiteral("real") : QStringLiteral("reais")});
    const double f = Valor - inteiro;
    if (f != 0) {
        if (i > 0)
            texto = join({texto, QStringLiteral("e")});
        // Halves go to the even neighbour, as the currency rounding does.
        const quint32 c = static_cast<quint32>(std::nearbyint(f * 100));
        texto = join({texto, Numero_Por_Extenso(c)});
        if (Com_Moeda)
            texto = join({texto, c == 1 ? QStringLiteral("centavo") : QStringLiteral("centavos")});
    }
    return texto;
}

quint16 TFUtil_Numeros::Calcula_Idade(const QDateTime &Data_Nasc, const QDateTime &Data_Referencia)
{
    // An invalid date, or this particular date as the birth date, counts as having no birth date
    // and gives age 0.
    if (!Data_Nasc.isValid() || !Data_Referencia.isValid() || Data_Nasc.date() == QDate(1899, 12, 30))
        return 0;
    const QDate n = Data_Nasc.date();
    const QDate r = Data_Referencia.date();
    int anos = r.year() - n.year();
    // Subtracts a year while the birthday has not yet come in the reference year. Born 2000-05-10
    // with a reference of 2020-05-09 gives 19; with 2020-05-10 it gives 20.
    if (r.month() < n.month() || (r.month() == n.month() && r.day() < n.day()))
        --anos;
    // Kept in 16 bits, as the ages are printed: a reference before the birth wraps.
    return static_cast<quint16>(anos);
}

QDateTime TFUtil_Numeros::Get_Ultimo_Domingo(const QDateTime &Data)
{
    if (!Data.isValid())
        return Data;
    // dayOfWeek: 1 Monday .. 7 Sunday.
    const int dow = Data.date().dayOfWeek();
    // A Sunday (7) steps back 0 days, so it is its own result; a Monday (1) steps back 1 day. The
    // time of day is kept.
    return Data.addDays(-(dow % 7));
}

double TFUtil_Numeros::StrToReal(const QString &Texto)
{
    QString s = Texto;
    // Dots are taken as thousands separators and the comma as the decimal mark: "1.234,56" gives
    // 1234.56, and "1.5" becomes "15", which gives 15.
    s.remove(QLatin1Char('.'));
    s = s.trimmed();
    const QString original = s;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = s.toDouble(&ok);
    // Rejects text that does not parse, including an empty string. It also rejects an inner space,
    // so "1 2" throws instead of being read.
    if (!ok || s.contains(QLatin1Char(' ')))
        throw EConvertError(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(Texto));
    return v;
}

int TFUtil_Numeros::FloatToInt(bool Centavos, double Valor)
{
    // Brought to two decimals first, then counted in whole cents, so 1.15
    // gives 115 and not the 114 that a binary fraction would truncate to.
    const qint64 cents = std::llround(Valor * 100.0);
    // llround rounds halves away from zero. Whole units then truncate toward zero: 2.99 gives 299
    // cents and 2 units, while -1.5 gives -150 cents and -1 unit.
    if (Centavos)
        return static_cast<int>(cents);
    return static_cast<int>(cents / 100);
}

QString TFUtil_Numeros::RealToStr(int Decimais, double Valor)
{
    // A negative Decimais is treated as 0, which rounds to a whole number.
    return QString::number(Valor, 'f', qMax(0, Decimais));
}

bool TFUtil_Numeros::TryStrToInt(const QString &Texto)
{
    bool ok = false;
    // Only whether the text parses as an int matters; the value itself is discarded.
    Texto.toInt(&ok);
    return ok;
}
