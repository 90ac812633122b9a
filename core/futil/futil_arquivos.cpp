// Streams, files and folders of the utility service.
#include "core/futil/futil_arquivos.h"
#include "platform/db/cp1252.h"
#include "platform/os/process.h"
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrl>
#include <QtEndian>

// ---- streams

bool TFUtil_Arquivos::ReadMemoryStreamFromStream(QIODevice *Stream, QByteArray &Memoria)
{
    // A block is a 4-byte little-endian signed length followed by that many bytes, the same layout
    // WriteMemoryStreamToStream writes. A zero or negative length returns false and leaves Memoria
    // untouched, so an empty block reads back as false.
    char raw[4];
    if (!Stream || Stream->read(raw, 4) != 4)
        return false;
    const qint32 size = qFromLittleEndian<qint32>(raw);
    if (size <= 0)
        return false;
    // A length beyond what the stream holds is a damaged block, not a reason
    // to allocate it.
    if (!Stream->isSequential() && size > Stream->bytesAvailable())
        return false;
    // On a sequential stream the length could not be checked beforehand, so a short read is caught
    // here by comparing sizes.
    Memoria = Stream->read(size);
    return Memoria.size() == size;
}

void TFUtil_Arquivos::WriteMemoryStreamToStream(QIODevice *Stream, const QByteArray &Memoria)
{
    char raw[4];
    // The length header is written even for an empty array, so an empty block takes exactly 4
    // bytes.
    qToLittleEndian<qint32>(static_cast<qint32>(Memoria.size()), raw);
    Stream->write(raw, 4);
    Stream->write(Memoria);
}

bool TFUtil_Arquivos::ReadBitmapFromStream(QIODevice *Stream, QImage &Figura)
{
    QByteArray block;
    if (!ReadMemoryStreamFromStream(Stream, block))
        return false;
    // loadFromData detects the format from the bytes, so any image format Qt can read loads here,
    // not only BMP.
    return Figura.loadFromData(block);
}

void TFUtil_Arquivos::WriteBitmapToStream(QIODevice *Stream, const QImage *Figura)
{
    QByteArray block;
    // A null pointer or a null image is written as an empty block. Otherwise the image is encoded
    // as BMP in memory first, so its length is known before the header is written.
    if (Figura && !Figura->isNull()) {
        QBuffer buffer(&block);
        buffer.open(QIODevice::WriteOnly);
        Figura->save(&buffer, "BMP");
    }
    WriteMemoryStreamToStream(Stream, block);
}

// ---- files and folders

void TFUtil_Arquivos::Ajusta_Figura(const QString &Origem, const QString &Destino, int Altura, int Largura)
{
    QImage source(Origem);
    QImage canvas(Largura, Altura, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    // The image only shrinks and keeps its aspect ratio: width is fitted first, then height if it
    // is still too tall. For example, 800x400 on a 200x200 canvas becomes 200x100, drawn at y 50.
    // A smaller image keeps its size and is centred. An unreadable source leaves a plain white
    // canvas.
    if (!source.isNull()) {
        QSizeF size = source.size();
        if (size.width() > Largura || size.height() > Altura) {
            if (size.width() > Largura)
                size = QSizeF(Largura, size.height() * Largura / size.width());
            if (size.height() > Altura)
                size = QSizeF(size.width() * Altura / size.height(), Altura);
        }
        const QRectF place((Largura - size.width()) / 2.0, (Altura - size.height()) / 2.0, size.width(), size.height());
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(place, source);
    }
    // The destination folder is created first. The result is always a JPEG at quality 75, whatever
    // extension Destino has.
    QDir().mkpath(QFileInfo(Destino).absolutePath());
    canvas.save(Destino, "JPG", 75);
}

void TFUtil_Arquivos::Cria_Atalho(const QString &Nome, const QString &Destino, int Pasta_Especial, bool Apagar)
{
    // A code GetSpecialFolderPath does not know gives an empty folder, and then nothing is created
    // or removed.
    const QString pasta = GetSpecialFolderPath(Pasta_Especial);
    if (pasta.isEmpty())
        return;
    const QString arquivo = QDir(pasta).filePath(Nome + QStringLiteral(".desktop"));
    // An existing shortcut file is kept as it is and never rewritten.
    if (!QFileInfo::exists(arquivo)) {
        QFile f(arquivo);
        if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
            const QFileInfo alvo(Destino);
            QString exec = alvo.absoluteFilePath();
            // The Exec value is wrapped in double quotes, so backslashes and double quotes inside
            // the path are escaped first.
            exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
            f.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=\"%2\"\nPath=%3\n")
                        .arg(Nome, exec, alvo.absolutePath())
                        .toUtf8());
            f.close();
            f.setPermissions(f.permissions() | QFile::ExeOwner);
        }
    }
    // With Apagar the shortcut is removed afterwards, including one created by this same call.
    if (Apagar)
        QFile::remove(arquivo);
}

void TFUtil_Arquivos::Ler_Arquivo_Unicode(QStringList &Linhas, const QString &Arquivo)
{
    QFile f(Arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = f.readAll();
    // A file that cannot be opened, or that holds fewer than two bytes, leaves Linhas as it was.
    if (data.size() < 2)
        return;
    QString text;
    // A UTF-16 little-endian byte-order mark is stripped and the rest is decoded as UTF-16. Any
    // other content is read as UTF-8, falling back to Windows-1252 when the bytes are not valid
    // UTF-8.
    if (static_cast<uchar>(data.at(0)) == 0xFF && static_cast<uchar>(data.at(1)) == 0xFE) {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        text = utf16(data.mid(2));
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8(data);
        if (utf8.hasError())
            text = db::decodeCp1252(data);
    }
    // CRLF endings become LF, and one trailing newline is dropped. For example, "a\r\nb\r\n" gives
    // two lines, not three with an empty last line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    Linhas = text.split(QLatin1Char('\n'));
}

void TFUtil_Arquivos::Ler_Arquivo_Unicode(QPlainTextEdit *Memo, const QString &Arquivo)
{
    QStringList linhas;
    bool lido = false;
    QFile f(Arquivo);
    // A missing file, or one under two bytes, leaves the memo's text unchanged. A file that exists
    // but cannot be opened replaces the text with an empty one.
    if (f.exists() && f.size() >= 2) {
        Ler_Arquivo_Unicode(linhas, Arquivo);
        lido = true;
    }
    if (Memo && lido)
        Memo->setPlainText(linhas.join(QLatin1Char('\n')));
}

void TFUtil_Arquivos::Abre_Arquivo_ShellExecute(const QString &Arquivo)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(Arquivo));
}

void TFUtil_Arquivos::CreatePath(const QString &Caminho)
{
    QString c = Caminho;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QDir().mkpath(c);
}

bool TFUtil_Arquivos::Apaga_Diretorio(const QString &Pasta)
{
    QString p = Pasta;
    // Trailing separators are trimmed, but a lone separator is kept.
    while (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\'))))
        p.chop(1);
    if (!QFileInfo(p).isDir())
        return false;
    // The folder is moved to the trash rather than deleted. The result is false when the move
    // fails.
    return QFile::moveToTrash(p);
}

QString TFUtil_Arquivos::GetSpecialFolderPath(int Codigo)
{
    QStandardPaths::StandardLocation loc;
    switch (Codigo) {
    case 0x0000: case 0x0010: loc = QStandardPaths::DesktopLocation; break;
    case 0x0002: case 0x0017: loc = QStandardPaths::ApplicationsLocation; break;
    case 0x0005: loc = QStandardPaths::DocumentsLocation; break;
    case 0x000d: loc = QStandardPaths::MusicLocation; break;
    case 0x000e: loc = QStandardPaths::MoviesLocation; break;
    case 0x0014: loc = QStandardPaths::FontsLocation; break;
    case 0x001a: loc = QStandardPaths::GenericConfigLocation; break;
    case 0x001c: case 0x0023: loc = QStandardPaths::GenericDataLocation; break;
    case 0x0020: loc = QStandardPaths::GenericCacheLocation; break;
    case 0x0027: loc = QStandardPaths::PicturesLocation; break;
    case 0x0028: loc = QStandardPaths::HomeLocation; break;
    case 0x0007: case 0x0018:
        // The session's autostart folder.
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
    default: return QString();
    }
    return QStandardPaths::writableLocation(loc);
}

QString TFUtil_Arquivos::Get_Save_Path(const QStringList &Itens, int Indice) const
{
    // An index outside the list gives an empty string. For example, Itens {"/bkp"}, index 0, title
    // "Meu App" and host "pc1" give "/bkp/Meu_App_pc1_", a prefix the caller completes.
    if (Indice < 0 || Indice >= Itens.size())
        return QString();
    QString titulo = Titulo_Aplicacao;
    titulo.replace(QLatin1Char(' '), QLatin1Char('_'));
    return Itens.at(Indice) + QLatin1Char('/') + titulo + QLatin1Char('_') + os::hostName() + QLatin1Char('_');
}

void TFUtil_Arquivos::Extrai_HourGlass()
{
    const QString alvo = QDir(Pasta_Programa).filePath(QStringLiteral("hourglass.avi"));
    const QString recurso = QStringLiteral(":/hourglass.avi");
    // The animation is copied from the resource only when no file exists at the target yet, so an
    // existing file is never replaced.
    if (!QFileInfo::exists(alvo) && QFileInfo::exists(recurso))
        QFile::copy(recurso, alvo);
}
