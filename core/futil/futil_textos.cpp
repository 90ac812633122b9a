// Text routines of the utility service.
#include "core/futil/futil_textos.h"
#include <QHash>

namespace {

// The substitution tables: each pair has equal lengths and no character
// occurs twice in all four, so the substitution is its own inverse.
const QString kPar1A = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString kPar1B = QStringLiteral("ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚ");
const QString kPar2A = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
const QString kPar2B = QStringLiteral("àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþÿ¡¢£¤¥");

} // namespace

// Looks each character up in a table built once on first use. A mapped character is replaced by
// its text, which may be empty, and any other character passes unchanged. For example, "Ação nº 1"
// becomes "Acao no 1".
QString TFUtil_Textos::Limpa_Acentos(const QString &Texto)
{
    static const QHash<QChar, QString> mapa = [] {
        QHash<QChar, QString> m;
        auto add = [&m](const QString &from, const QString &to) {
            for (const QChar c : from)
                m.insert(c, to);
        };
        add(QStringLiteral("ÁÀÃÂÄ"), QStringLiteral("A"));
        add(QStringLiteral("áàãâä"), QStringLiteral("a"));
        add(QStringLiteral("ÉÈÊË"), QStringLiteral("E"));
        add(QStringLiteral("éèêë"), QStringLiteral("e"));
        add(QStringLiteral("ÍÌÎÏ"), QStringLiteral("I"));
        add(QStringLiteral("íìîï"), QStringLiteral("i"));
        add(QStringLiteral("ÓÒÕÔÖ"), QStringLiteral("O"));
        add(QStringLiteral("óòõôö"), QStringLiteral("o"));
        add(QStringLiteral("ÚÙÛÜ"), QStringLiteral("U"));
        add(QStringLiteral("úùûü"), QStringLiteral("u"));
        add(QStringLiteral("Ç"), QStringLiteral("C"));
        add(QStringLiteral("ç"), QStringLiteral("c"));
        add(QStringLiteral("ª"), QStringLiteral("a"));
        add(QStringLiteral("º"), QStringLiteral("o"));
        add(QStringLiteral("¹"), QStringLiteral("1"));
        add(QStringLiteral("²"), QStringLiteral("2"));
        add(QStringLiteral("³"), QStringLiteral("3"));
        // Mapping to an empty string deletes these marks outright.
        add(QStringLiteral("°´`^~¢£¬"), QString());
        return m;
    }();
    QString out;
    out.reserve(Texto.size());
    for (const QChar c : Texto) {
        const auto it = mapa.constFind(c);
        if (it == mapa.constEnd())
            out += c;
        else
            out += *it;
    }
    return out;
}

// Drops every listed symbol and every whitespace character, tabs and newlines included. For
// example, "(11) 9999-0000" becomes "1199990000".
QString TFUtil_Textos::Limpa_Formatacao(const QString &Texto)
{
    static const QString remover = QStringLiteral(".-/\\+*><|[]{}_=§ªº;:\"@$%()¢£¬!? ");
    QString out;
    for (const QChar c : Texto)
        if (!remover.contains(c) && !c.isSpace())
            out += c;
    return out;
}

// Cuts the text to Tamanho first and then pads. Esquerda pads on the left, so ("42", '0', 5, true)
// gives "00042", and "123456" with size 3 gives "123".
QString TFUtil_Textos::Preenche_String(const QString &Texto, QChar Caractere, int Tamanho, bool Esquerda)
{
    const QString t = Texto.left(qMax(0, Tamanho));
    return Esquerda ? t.rightJustified(Tamanho, Caractere) : t.leftJustified(Tamanho, Caractere);
}

// Turns Windows line ends into "\n" and drops one final newline, then emits each line followed by
// a space. For example, "a\r\nb\r\n" becomes "a b ", with the trailing space kept.
QString TFUtil_Textos::BlobToString(const QString &Texto)
{
    QString t = Texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (t.isEmpty())
        return QString();
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    QString out;
    for (const QString &linha : t.split(QLatin1Char('\n')))
        out += linha + QLatin1Char(' ');
    return out;
}

// Trims the text, then swaps each character found in a table for the one at the same index in its
// paired table. Characters in no table stay as they are. Because of the trim, calling it again on
// the stored value gives back the trimmed original.
QString TFUtil_Textos::Criptografar(const QString &Texto)
{
    const QString t = Texto.trimmed();
    QString out;
    out.reserve(t.size());
    for (const QChar c : t) {
        int i;
        if ((i = kPar1A.indexOf(c)) >= 0)
            out += kPar1B.at(i);
        else if ((i = kPar1B.indexOf(c)) >= 0)
            out += kPar1A.at(i);
        else if ((i = kPar2A.indexOf(c)) >= 0)
            out += kPar2B.at(i);
        else if ((i = kPar2B.indexOf(c)) >= 0)
            out += kPar2A.at(i);
        else
            out += c;
    }
    return out;
}
