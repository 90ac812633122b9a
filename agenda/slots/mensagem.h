#pragma once
#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
namespace ui { class BitBtn; }

// The red warning before a destructive command: "Sim" is enabled only while
// "Desejo Continuar" is ticked, and only "Sim" sets the result flag.
class TFMensagem : public QDialog
{
    Q_OBJECT
public:
    explicit TFMensagem(QWidget *parent = nullptr);

    QPlainTextEdit *edmsg;
    QCheckBox *ck;
    ui::BitBtn *BtSim;
    ui::BitBtn *BtNao;
    bool Resultado = false;

    // Shows `Texto` modally; true when the user ticked the box and chose "Sim".
    bool Pergunta(const QString &Texto);

protected:
    void showEvent(QShowEvent *event) override;
};

extern TFMensagem *FMensagem;
TFMensagem *Cria_FMensagem();
