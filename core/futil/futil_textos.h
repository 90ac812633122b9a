#pragma once
// The utility service's text routines: accents and formatting removed,
// padding, blob text, the reversible scrambling of stored texts. TFUtil
// (futil.h) inherits them.
#include <QChar>
#include <QString>

class TFUtil_Textos
{
public:
    static QString Limpa_Acentos(const QString &Texto);
    static QString Limpa_Formatacao(const QString &Texto);
    static QString Preenche_String(const QString &Texto, QChar Caractere, int Tamanho, bool Esquerda);
    static QString BlobToString(const QString &Texto);
    static QString Criptografar(const QString &Texto);
};
