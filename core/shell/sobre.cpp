/*
 * Builds the fixed-size "Sobre" dialog by hand: a picture, a version label filled from the main
 * window each time the dialog is shown, and a support contact read from a text file in the program
 * folder. The site and e-mail labels act as links through an event filter on the dialog. The
 * filter turns a released mouse button on either label into opening the address that Endereco_Link
 * derives from the label's text. The constructor also points the global FSobre at the new dialog.
 */
#include "core/shell/sobre.h"
#include "core/shell/principal.h"
#include "core/session/sessao.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/pictures.h"
#include <QFile>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

TFSobre *FSobre = nullptr;

namespace {
// The installation's support contact, from "suporte.ini" in the program
// folder: name, telephone, web page and e-mail address, one per line.
QStringList contatoSuporte()
{
    QStringList linhas;
    QFile f(Session::Pasta_Programa() + QStringLiteral("/suporte.ini"));
    if (f.open(QIODevice::ReadOnly | QIODevice::Text))
        linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // Pads the list to four lines, so indexes 0 to 3 used by the constructor exist even when the
    // file is missing or short; extra lines are kept but not shown.
    while (linhas.size() < 4)
        linhas << QString();
    for (QString &l : linhas)
        l = l.trimmed();
    return linhas;
}
} // namespace

TFSobre::TFSobre(QWidget *parent) : QDialog(parent)
{
    Q_INIT_RESOURCE(principal);
    setObjectName(QStringLiteral("FSobre"));
    setWindowTitle(QStringLiteral("Sobre o Salvora"));
    // Single border, only the system menu, above the other windows.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(411, 340);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(3, 3, 405, 235);
    Image1->setPixmap(ui::resourcePixmap(QStringLiteral(":/imagens/sobre.png")));

    auto *lbVersaoTitulo = new QLabel(QStringLiteral("Versão:"), this);
    lbVersaoTitulo->setGeometry(8, 242, 50, 16);
    LbVersao = new QLabel(this);
    LbVersao->setObjectName(QStringLiteral("LbVersao"));
    LbVersao->setGeometry(60, 242, 120, 16);

    auto *linha = new QFrame(this);
    linha->setFrameShape(QFrame::HLine);
    linha->setFrameShadow(QFrame::Sunken);
    linha->setGeometry(4, 262, 403, 4);

    auto *suporte = new QGroupBox(QStringLiteral(" >>Suporte "), this);
    suporte->setObjectName(QStringLiteral("GrSuporte"));
    suporte->setGeometry(6, 266, 300, 70);
    const QStringList contato = contatoSuporte();
    // With an empty telephone line only the name shows; a name "Central" with phone "123" gives
    // "Central - 123".
    const QString nomeFone = contato[1].isEmpty() ? contato[0] : contato[0] + QStringLiteral(" - ") + contato[1];
    auto *nome = new QLabel(nomeFone, suporte);
    nome->setGeometry(8, 16, 285, 16);
    LbSite = new QLabel(contato[2], suporte);
    LbSite->setObjectName(QStringLiteral("LbSite"));
    LbSite->setGeometry(8, 33, 285, 16);
    LbEmail = new QLabel(contato[3], suporte);
    LbEmail->setObjectName(QStringLiteral("LbEmail"));
    LbEmail->setGeometry(8, 50, 285, 16);
    for (QLabel *l : {LbSite, LbEmail}) {
        l->setCursor(Qt::PointingHandCursor);
        QFont f = l->font();
        f.setUnderline(true);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: navy"));
        l->installEventFilter(this);
    }

    BtOk = new QPushButton(QStringLiteral("Ok"), this);
    BtOk->setObjectName(QStringLiteral("BtOk"));
    BtOk->setGeometry(318, 300, 85, 28);
    connect(BtOk, &QPushButton::clicked, this, ui::guarded(this, &QDialog::accept));
    FSobre = this;
}

QUrl TFSobre::Endereco_Link(const QLabel *Label)
{
    // Any '@' makes the text an e-mail, so "a@b" becomes "mailto:a@b"; other text goes through
    // QUrl::fromUserInput, which turns a bare host name into an http address.
    const QString texto = Label->text().trimmed();
    if (texto.contains(QLatin1Char('@')))
        return QUrl(QStringLiteral("mailto:") + texto);
    return QUrl::fromUserInput(texto);
}

void TFSobre::showEvent(QShowEvent *e)
{
    // Without a main window the version label keeps whatever it held, empty on the first show.
    if (FPrincipal)
        LbVersao->setText(FPrincipal->Versao());
    // Centered on the primary screen's available area at every show, whatever the parent is.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(e);
}

bool TFSobre::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonRelease && (o == LbSite || o == LbEmail)) {
        QDesktopServices::openUrl(Endereco_Link(static_cast<QLabel *>(o)));
        // Consumed, so the label does not also handle the release.
        return true;
    }
    return QDialog::eventFilter(o, e);
}
