#pragma once
#include <QWidget>

class QLabel;

// The picture shown while the program starts; the first start-up sequence of
// the main window hides it.
class TFSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TFSplash(QWidget *parent = nullptr);
    QLabel *Image1;
    QLabel *Label1;  // "Aguarde, Carregando ...", kept hidden
};
