#pragma once
#include "platform/report/pagelist.h"
#include "platform/stream/componentstream.h"
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <stdexcept>

// One object of a print model as the designer and the renderer see it, and
// its stored state: the binary component stream of the control it is on the
// designer's sheet.
enum class TipoObjeto { Espaco, Texto, Banco, Linha, Figura };

// The kind word stored in TIPO and in the control's Hint ("ESPAÇO", "TEXTO",
// "BANCO", "LINHA", "FIGURA"); the kind of a word (false when unknown).
QString Palavra_Tipo(TipoObjeto tipo);
bool Tipo_Da_Palavra(const QString &palavra, TipoObjeto *tipo);

// A state that cannot be applied: not a component stream, or a property of
// the wrong kind.
class ErroEstado : public std::runtime_error
{
public:
    explicit ErroEstado(const QString &texto) : std::runtime_error(texto.toStdString()), m_texto(texto) {}
    QString texto() const { return m_texto; }

private:
    QString m_texto;
};

// What one text of an object (caption, hint, font name, picture path) may
// hold, in characters. A label is a line or a few: a caption of megabytes
// takes the designer seconds to draw at every repaint and is measured wrong
// for print, so a state that carries one is refused.
constexpr int Limite_Texto_Objeto = 10000;
// The largest font an object may use, in points (what the font dialogs offer).
constexpr int Limite_Fonte_Pontos = 1638;

struct ObjetoModelo
{
    TipoObjeto tipo = TipoObjeto::Texto;
    QString nome;                 // component name; empty for the ESPAÇO block
    int tag = 0;                  // index within its kind
    int left = 0, top = 0, width = 0, height = 0;
    QString hint;                 // the kind word
    QString caption;
    int alinhamento = 0;          // 0 left, 1 right, 2 centre
    bool fonteEscolhida = false;  // a font was chosen for this object
    report::Font fonte;           // MS Sans Serif 8 unless chosen
    bool autoSize = true;         // ESPAÇO: off
    QString borda;                // ESPAÇO: "sbsSingle"
    QColor corCaneta = Qt::black; // LINHA
    int larguraCaneta = 1;
    QColor corPincel = Qt::white;
    QByteArray figura;            // FIGURA: graphic class name, 32-bit size, picture file
    bool esticar = false;
    int helpContext = 0;          // FIGURA: scale in percent
    QString helpKeyword;          // FIGURA: the file it was loaded from
    // Every property of the state it was last loaded from, as it came: what
    // the object does not model (TabOrder, Cursor, the font's charset, a
    // colour by a name it does not know) is written back unchanged, and
    // what it models keeps its stored form while its meaning is unchanged.
    std::vector<stream::Property> lidas;

    // A new control of the kind, as the designer creates one (the renderer's
    // auxiliary controls are such objects named "LAux", "FAux", "SAux").
    static ObjetoModelo Novo(TipoObjeto tipo, const QString &nome = QString());
    QByteArray classe() const;    // "TLabel", "TStaticText", "TShape", "TImage"

    // The picture's graphic class ("TJPEGImage", "TBitmap") and file bytes.
    QByteArray classeFigura() const;
    QByteArray arquivoFigura() const;
    QImage imagem() const;        // null when the picture cannot be decoded
    void defineFigura(const QByteArray &arquivo);  // kind from the file's magic

    // The picture's own size, read from its header without decoding it
    // (empty when the header cannot be read).
    QSize tamanhoFigura() const;
    // The size it is drawn at on the sheet (px at 96 dpi): its own size at
    // the object's scale, each side truncated.
    QSize tamanhoDesenho() const;
    // The size it is kept at for print: the drawn size at
    // Resolucao_Figuras_Impressao, never more than its own size.
    QSize tamanhoImpressao() const;
    // The pixels it costs decoded for print: its print size where the
    // format decodes scaled (JPEG), its own size where it decodes whole.
    qint64 pixelsImpressao() const;
    // The picture decoded once at `tamanho` (scaled while decoding where the
    // format allows, else right after); null when it cannot be decoded.
    QImage imagem(const QSize &tamanho) const;
};

// Pictures are decoded once, at the size they are drawn: the designer's at
// the sheet's, the renderer's at this resolution (dots per inch), which
// prints sharp and costs a sixteenth of the PDF writer's 1200.
constexpr double Resolucao_Figuras_Impressao = 300;
// The most pixels the pictures of one model may cost decoded for print
// (pixelsImpressao summed): about 128 MB. A model beyond it is refused when
// opened or printed, and the designer refuses a picture that would take it
// there.
constexpr qint64 Limite_Pixels_Figuras = 32000000;
// The pictures' cost beyond the budget, in words; empty within it.
QString Recusa_Pixels_Figuras(qint64 Pixels);
// The most bytes the stored states of one model's pictures may come to
// (what the database holds for them, OCTET_LENGTH summed): what opening or
// printing a model fetches and decodes grows with it, so a model beyond it
// is refused before any picture is fetched, and the designer refuses a
// picture that would take it there. Pictures kept at what they can print
// (the designer reduces larger ones) come to a few megabytes each.
constexpr qint64 Limite_Bytes_Figuras = 64 * 1024 * 1024;
// The stored pictures beyond their budget, in words; empty within it.
QString Recusa_Bytes_Figuras(qint64 Bytes);
// What a figure's stored state comes to at most, in bytes: its picture and
// path with room for its other properties.
qint64 Bytes_Figura(const ObjetoModelo &Figura);
// How many pictures were decoded and how many pixels they came to, since
// the program started (what printing and the designer cost, for the tests).
quint64 Figuras_Decodificadas();
quint64 Pixels_Decodificados();

// The state of an object, every property that differs from the control's
// default in the platform's order.
QByteArray Estado_Objeto(const ObjetoModelo &objeto);
// Applies a state to an existing object: the stored name and every stored
// property replace the object's; what the state does not carry stays. Throws
// ErroEstado for a damaged state; the object is then unchanged.
void Carrega_Objeto(const QByteArray &estado, ObjetoModelo &objeto);
