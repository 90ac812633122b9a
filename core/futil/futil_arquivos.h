#pragma once
// The utility service's streams, files and folders: framed blocks and
// pictures in a stream, pictures fitted to a size, launchers, text files in
// any of the encodings the program meets, folders made, removed and found.
// TFUtil (futil.h) inherits it.
#include "core/futil/futil_aplicacao.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;
class QImage;
class QPlainTextEdit;

class TFUtil_Arquivos : public virtual TFUtil_Aplicacao
{
public:
    // ---- streams (blocks framed by a 4-byte little-endian signed length)
    static bool ReadMemoryStreamFromStream(QIODevice *Stream, QByteArray &Memoria);
    static void WriteMemoryStreamToStream(QIODevice *Stream, const QByteArray &Memoria);
    static bool ReadBitmapFromStream(QIODevice *Stream, QImage &Figura);
    static void WriteBitmapToStream(QIODevice *Stream, const QImage *Figura);

    // ---- files and folders
    static void Ajusta_Figura(const QString &Origem, const QString &Destino, int Altura, int Largura);
    // A launcher file Nome + ".desktop" in the special folder (this platform's
    // shortcut), pointing at Destino and started in its folder.
    void Cria_Atalho(const QString &Nome, const QString &Destino, int Pasta_Especial, bool Apagar);
    static void Ler_Arquivo_Unicode(QStringList &Linhas, const QString &Arquivo);
    static void Ler_Arquivo_Unicode(QPlainTextEdit *Memo, const QString &Arquivo);
    static void Abre_Arquivo_ShellExecute(const QString &Arquivo);
    static void CreatePath(const QString &Caminho);
    static bool Apaga_Diretorio(const QString &Pasta);
    // The folder a shell special-folder code names (0x0000 desktop, 0x0005
    // documents, 0x0007 autostart...), on this desktop; "" for an unknown code.
    static QString GetSpecialFolderPath(int Codigo);
    QString Get_Save_Path(const QStringList &Itens, int Indice) const;
    void Extrai_HourGlass();
};
