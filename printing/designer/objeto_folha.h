#pragma once
#include "printing/models/objeto_modelo.h"
#include <QPixmap>
#include <QWidget>

class TFrImpressao;

// One object on the designer's sheet: the control the model's object is while
// it is being designed. Its data (ObjetoModelo) is what is stored; the widget
// shows it at screen scale and passes the mouse to the sheet.
class TObjetoFolha : public QWidget
{
    Q_OBJECT
public:
    TObjetoFolha(TipoObjeto tipo, TFrImpressao *folha, QWidget *parent);

    ObjetoModelo dados;
    // The row it was read from or last saved to (0: not stored yet) and its
    // state as it was then: a save writes the row only when the state
    // changed, and never touches the rows of objects the sheet does not hold.
    int cod_objeto = 0;
    QByteArray estado_gravado;

    TipoObjeto tipo() const { return dados.tipo; }
    // After any change of `dados`: name, Tag, Hint, geometry and picture
    // follow; labels size themselves to their text, pictures to their
    // picture at their scale.
    void aplica();
    // Gives the object the index `indice` of its kind: Tag and the name
    // (prefix + index; the ESPAÇO block has no name).
    void defineIndice(int indice);

    // The picture's natural size (empty when its header cannot be read).
    QSize tamanhoNatural() const { return m_natural; }
    // The picture as the sheet shows it, decoded at that size.
    const QPixmap &figura() const { return m_figura; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    TFrImpressao *m_folha;
    QPixmap m_figura;
    QByteArray m_figuraDe;  // the picture bytes m_figura was decoded from
    QSize m_natural;        // their picture's own size, from its header
    QSize m_figuraTamanho;  // the size m_figura was decoded at
};

// The prefix of an object's name ("Texto", "Banco", "Linha", "Figura"; none
// for the ESPAÇO block).
QString Prefixo_Tipo(TipoObjeto tipo);

// A picture file as a figure stores it, with no more pixels than it can
// print: the largest it can be drawn is the whole sheet, so a picture larger
// than the sheet at Resolucao_Figuras_Impressao is kept reduced by a whole
// factor, and `Escala` (the figure's scale in percent, when given) is
// multiplied by that factor so that it is drawn at the same size. JPEG and
// BMP files within that size are kept as they are; any other format Qt reads
// is converted: to PNG when it has transparency, to JPEG otherwise; a
// reduced picture is re-encoded as JPEG, or PNG when it has transparency.
// Only formats whose end can be told are taken (JPEG, PNG, GIF, BMP, icons,
// PBM/PGM/PPM, XBM, XPM: ui::pictureEnd). Throws ErroEstado, in words, when
// the file cannot be read, is not such a picture, or is cut short (the same
// words for every format).
QByteArray Figura_Do_Arquivo(const QString &Arquivo, int *Escala = nullptr);

// The longest side a figure keeps, in pixels: the longest side of the
// designer's sheet (1090 px at 96 dpi) at Resolucao_Figuras_Impressao.
int Maior_Lado_Figura();
