#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// "Sobre o Salvora": the product picture, the version and the support contact.
class TFSobre : public QDialog
{
    Q_OBJECT
public:
    explicit TFSobre(QWidget *parent = nullptr);

    QLabel *Image1;
    QLabel *LbVersao;
    QLabel *LbSite;
    QLabel *LbEmail;
    QPushButton *BtOk;

    // The address a click on a link label opens ("mailto:" for the e-mail).
    static QUrl Endereco_Link(const QLabel *Label);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
};

extern TFSobre *FSobre;
