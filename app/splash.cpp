/*
 * Builds a frameless, fixed-size splash window holding the splash picture and a hidden loading
 * label, centred on the primary screen.
 */
#include "app/splash.h"
#include "platform/ui/pictures.h"
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

TFSplash::TFSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    // Registers the principal resource bundle so that the :/imagens path below resolves.
    Q_INIT_RESOURCE(principal);
    setObjectName(QStringLiteral("FSplash"));
    setFixedSize(405, 235);
    setCursor(Qt::WaitCursor);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 405, 235);
    Image1->setPixmap(ui::resourcePixmap(QStringLiteral(":/imagens/splash.png")));
    Label1 = new QLabel(QStringLiteral("Aguarde, Carregando ..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->hide();
    // With no primary screen, the window keeps its default position.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}
