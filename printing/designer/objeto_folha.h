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

// A picture file as a figure stores it: JPEG and BMP files as they are, any
// other format Qt reads converted to JPEG. Throws ErroEstado when the file
// cannot be read or is not a picture.
QByteArray Figura_Do_Arquivo(const QString &Arquivo);
