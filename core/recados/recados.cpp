#include "core/recados/recados.h"
#include "core/session/sessao.h"
#include "core/shell/agendastate.h"
#include "core/recados/dmrecados_usuarios.h"
#include "core/shell/principal.h"
#include "platform/os/newfile.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/screenfit.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTextStream>
#include <QVBoxLayout>

TFRecados *FRecados = nullptr;

namespace {

QDate diaDaAgenda()
{
    const QDate d = Agenda_Estado()->Data();
    return d.isValid() ? d : QDate::currentDate();
}

int usuarioLogado() { return session().Usuario_Logado.Cod; }

} // namespace

TFRecados *Cria_FRecados()
{
    if (!FRecados) {
        FRecados = new TFRecados;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, FRecados, &QObject::deleteLater);
        // Paging through the agenda pages through the notes.
        QObject::connect(Agenda_Estado(), &TAgenda_Estado::dataAlterada, FRecados, [] {
            if (Recado_Visivel())
                Abre_Recado();
        });
    }
    return FRecados;
}

void Abre_Recado()
{
    TFRecados *janela = Cria_FRecados();
    if (janela->isVisible()) {
        if (janela->Data_Recado() == diaDaAgenda() && janela->Usuario_Recado() == usuarioLogado()) {
            janela->raise();
            return;
        }
        // Another day or user: the note on screen is saved first.
        janela->close();
    }
    janela->show();
    janela->Posiciona();
}

void VisualizarLembrete1Click()
{
    TFRecados *janela = Cria_FRecados();
    if (janela->isVisible()) {
        janela->close();
        return;
    }
    Abre_Recado();
}

bool Recado_Visivel() { return FRecados && FRecados->isVisible(); }

void Fecha_Recado()
{
    if (!Recado_Visivel())
        return;
    FRecados->close();
}

QString Arquivo_Marcador_Recado(int Cod_Usuario)
{
    return session().Arquivo_Por_Usuario(Cod_Usuario, QStringLiteral("_mostrar_recado.ini"));
}

TFRecados::TFRecados(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FRecados"));
    setWindowTitle(QStringLiteral("Lembrete do dia "));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    eddescricao = new QPlainTextEdit(this);
    eddescricao->setObjectName(QStringLiteral("eddescricao"));
    eddescricao->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = eddescricao->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
    eddescricao->setPalette(pal);
    eddescricao->setPlainText(TDmRecados_Usuarios::Marcador_Vazio);
    eddescricao->installEventFilter(this);
    layout->addWidget(eddescricao);
    setMinimumSize(Largura_Minima, Altura_Minima);
    resize(Largura_Padrao, 96);
}

TFRecados::~TFRecados()
{
    if (FRecados == this)
        FRecados = nullptr;
}

QString TFRecados::Arquivo_Posicao()
{
    return session().Arquivo_Por_Computador(QStringLiteral("_recado.ini"));
}

void TFRecados::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QWidget::showEvent(event);
        if (!event->spontaneous())
            FormShow();
    });
}

void TFRecados::FormShow()
{
    m_data = diaDaAgenda();
    m_usuario = usuarioLogado();
    eddescricao->setPlainText(DmRecados_Usuarios ? DmRecados_Usuarios->Get_Recado(m_usuario, m_data) : QString());
    eddescricao->setReadOnly(session().Somente_Leitura);
    setWindowTitle(QStringLiteral("Lembrete do dia ") + m_data.toString(QStringLiteral("dd/MM/yyyy")));
}

void TFRecados::Salva()
{
    // The note is only read on the read-only copy.
    if (!m_data.isValid() || !DmRecados_Usuarios || session().Somente_Leitura)
        return;
    DmRecados_Usuarios->Insere_Altera_Recado_Usuario(m_usuario, eddescricao->toPlainText(), m_data);
}

void TFRecados::eddescricaoExit()
{
    if (isVisible())
        Salva();
}

void TFRecados::Sai_Do_Recado()
{
    eddescricaoExit();
    QWidget *destino = FPrincipal && FPrincipal->isVisible() ? static_cast<QWidget *>(FPrincipal) : nullptr;
    if (destino) {
        // Activated, not raised: the note stays above it.
        destino->activateWindow();
        if (QWidget *w = destino->focusWidget())
            w->setFocus(Qt::TabFocusReason);
        else
            destino->setFocus(Qt::TabFocusReason);
    } else {
        eddescricao->clearFocus();
    }
}

void TFRecados::FormDeactivate()
{
    if (isVisible())
        Salva();
}

bool TFRecados::eventFilter(QObject *watched, QEvent *event)
{
    return ui::filterDeliveringErrors([&] {
        if (watched == eddescricao && event->type() == QEvent::FocusOut)
            eddescricaoExit();
        // The text box is the window's only control, so Tab has nowhere to
        // go inside it and would be typed: it leaves the note for the main
        // window, as leaving any memo does (the note is saved on the way).
        if (watched == eddescricao && event->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(event);
            if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
                !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                Sai_Do_Recado();
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    });
}

void TFRecados::changeEvent(QEvent *event)
{
    ui::deliverErrors([&] {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::ActivationChange && !isActiveWindow())
            FormDeactivate();
    });
}

void TFRecados::closeEvent(QCloseEvent *event)
{
    if (isVisible()) {
        // A note that cannot be saved keeps its window open with the text:
        // the error is handed to the handler here, not thrown through Qt's
        // closing code, and the close is refused.
        bool salvo = false;
        ui::deliverErrors([&] {
            FormClose();
            salvo = true;
        });
        if (!salvo) {
            event->ignore();
            return;
        }
    }
    QWidget::closeEvent(event);
}

void TFRecados::FormClose()
{
    Salva();
    Grava_Posicao();
}

void TFRecados::Grava_Posicao()
{
    const QString arquivo = Arquivo_Posicao();
    if (arquivo.isEmpty())
        return;
    LsPosicao = {QString::number(pos().x()), QString::number(pos().y()), QString::number(width()),
                 QString::number(height())};
    QByteArray texto;
    for (const QString &linha : LsPosicao)
        texto += linha.toUtf8() + '\n';
    os::replaceFileContents(arquivo, texto);
}

void TFRecados::Posiciona()
{
    LsPosicao.clear();
    qint64 valores[4] = {0, 0, 0, 0};
    bool lido = false;
    QFile f(Arquivo_Posicao());
    // Four numbers and nothing else: a file that is not that (a longer one,
    // a word, a fraction) is ignored, whatever it holds.
    constexpr qint64 Maximo_Bytes = 256;
    if (!Arquivo_Posicao().isEmpty() && f.open(QIODevice::ReadOnly | QIODevice::Text) && f.size() <= Maximo_Bytes) {
        LsPosicao = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        while (!LsPosicao.isEmpty() && LsPosicao.last().trimmed().isEmpty())
            LsPosicao.removeLast();
        lido = LsPosicao.size() == 4;
        for (int i = 0; lido && i < 4; ++i)
            valores[i] = LsPosicao.at(i).trimmed().toLongLong(&lido);
    }
    if (lido) {
        // Kept for another screen, or written by hand: brought within this
        // one before the window takes it (a size of 2147483647 would make a
        // window the window system cannot draw).
        ui::placeWithinScreen(this, valores[0], valores[1], valores[2], valores[3]);
        return;
    }
    // At the right edge of the main window, just below its top.
    resize(Largura_Padrao, Altura_Padrao);
    const QRect principal = FPrincipal ? FPrincipal->frameGeometry() : QRect();
    move(principal.x() + principal.width() - width(), principal.y() + 20);
    // Its frame too stays on the screen, when the main window fills it.
    ui::fitToScreen(this);
}

QPoint TFRecados::Limita_Posicao(const QPoint &Posicao, const QSize &Tamanho, const QRect &Tela)
{
    int x = Posicao.x() - Tela.x();
    int y = Posicao.y() - Tela.y();
    if (x > Tela.width() - 100)
        x = Tela.width() - 100;
    if (y > Tela.height() - 100)
        y = Tela.height() - 100;
    if (x < 100 - Tamanho.width())
        x = 100 - Tamanho.width();
    if (y < 0)
        y = 0;
    return QPoint(x + Tela.x(), y + Tela.y());
}

void TFRecados::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (m_movendo)
        return;
    QScreen *tela = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!tela)
        return;
    const QPoint limitada = Limita_Posicao(pos(), frameGeometry().size(), tela->geometry());
    if (limitada != pos()) {
        m_movendo = true;
        move(limitada);
        m_movendo = false;
    }
}
