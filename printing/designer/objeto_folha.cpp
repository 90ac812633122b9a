#include "printing/designer/objeto_folha.h"
#include "printing/designer/frimpressao.h"
#include "platform/report/bandreport.h"
#include "platform/ui/errorsink.h"
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

QString Prefixo_Tipo(TipoObjeto tipo)
{
    switch (tipo) {
    case TipoObjeto::Texto: return QStringLiteral("Texto");
    case TipoObjeto::Banco: return QStringLiteral("Banco");
    case TipoObjeto::Linha: return QStringLiteral("Linha");
    case TipoObjeto::Figura: return QStringLiteral("Figura");
    case TipoObjeto::Espaco: break;
    }
    return QString();
}

QByteArray Figura_Do_Arquivo(const QString &Arquivo)
{
    QFile f(Arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroEstado(QStringLiteral("Não foi possível abrir a figura \"%1\".").arg(Arquivo));
    // Pictures come from anywhere the user points: the file's size and the
    // picture's are checked before either is read whole, and the decoder is
    // limited like the one that reads stored states.
    constexpr qint64 maximo = 64 * 1024 * 1024;
    if (f.size() > maximo)
        throw ErroEstado(QStringLiteral("A figura \"%1\" tem %2 MB, acima do limite de %3 MB.")
                             .arg(Arquivo).arg(f.size() / (1024 * 1024)).arg(maximo / (1024 * 1024)));
    const QByteArray bytes = f.read(maximo);
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader leitor(&buf);
    leitor.setAllocationLimit(256);
    const QByteArray formato = leitor.format();
    const QSize natural = leitor.size();
    if (natural.isValid() && qint64(natural.width()) * natural.height() > Limite_Pixels_Figuras)
        throw ErroEstado(QStringLiteral("A figura \"%1\" tem %2 x %3 pixels, acima do limite de %4 milhões de pixels "
                                        "das figuras de um modelo. Use uma figura menor.")
                             .arg(Arquivo).arg(natural.width()).arg(natural.height()).arg(Limite_Pixels_Figuras / 1000000));
    const bool guarda = formato == "jpeg" || formato == "jpg" || formato == "bmp";
    // A file kept as it is only needs to decode: where the format allows,
    // at an eighth of its size.
    if (guarda && natural.isValid() && leitor.supportsOption(QImageIOHandler::ScaledSize))
        leitor.setScaledSize(QSize(std::max(1, natural.width() / 8), std::max(1, natural.height() / 8)));
    QImage img = leitor.read();
    if (img.isNull())
        throw ErroEstado(QStringLiteral("O arquivo \"%1\" não é uma figura que possa ser aberta.").arg(Arquivo));
    // A stored figure is a JPEG or a bitmap, the two kinds every reader of
    // the models knows.
    if (guarda)
        return bytes;
    QImage fundo(img.size(), QImage::Format_RGB32);
    fundo.fill(Qt::white);
    {
        QPainter p(&fundo);
        p.drawImage(0, 0, img);
    }
    QByteArray jpg;
    QBuffer saida(&jpg);
    saida.open(QIODevice::WriteOnly);
    fundo.save(&saida, "JPG", 95);
    return jpg;
}

TObjetoFolha::TObjetoFolha(TipoObjeto tipo, TFrImpressao *folha, QWidget *parent)
    : QWidget(parent), dados(ObjetoModelo::Novo(tipo)), m_folha(folha)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(false);
}

void TObjetoFolha::defineIndice(int indice)
{
    dados.tag = indice;
    dados.nome = dados.tipo == TipoObjeto::Espaco ? QString() : Prefixo_Tipo(dados.tipo) + QString::number(indice);
    aplica();
}

void TObjetoFolha::aplica()
{
    setObjectName(dados.nome);
    setProperty("Tag", dados.tag);
    setProperty("Hint", dados.hint);
    switch (dados.tipo) {
    case TipoObjeto::Texto:
    case TipoObjeto::Banco: {
        // Labels size themselves to their text, as they print.
        const QSizeF t = report::textSize(dados.caption.isEmpty() ? QStringLiteral(" ") : dados.caption, dados.fonte);
        dados.width = std::max(4, int(std::ceil(t.width())));
        dados.height = int(std::ceil(t.height()));
        break;
    }
    case TipoObjeto::Figura: {
        // Sized from the picture's header; decoded once at the size the
        // sheet shows it (never larger than the picture), and again only
        // when the picture or that size changes, not at every move.
        const bool mesma = m_figuraDe.size() == dados.figura.size()
                           && (m_figuraDe.constData() == dados.figura.constData() || m_figuraDe == dados.figura);
        if (!mesma) {
            m_figuraDe = dados.figura;
            m_natural = dados.tamanhoFigura();
            m_figura = QPixmap();
            m_figuraTamanho = QSize();
        }
        if (m_natural.isValid()) {
            const QSize desenho = dados.tamanhoDesenho();
            dados.width = desenho.width();
            dados.height = desenho.height();
            const double dpr = devicePixelRatioF();
            QSize alvo(int(std::ceil(desenho.width() * dpr)), int(std::ceil(desenho.height() * dpr)));
            if (alvo.width() >= m_natural.width() || alvo.height() >= m_natural.height())
                alvo = m_natural;
            alvo = alvo.expandedTo(QSize(1, 1));
            if (m_figuraTamanho != alvo) {
                m_figuraTamanho = alvo;
                m_figura = QPixmap::fromImage(dados.imagem(alvo));
            }
        }
        break;
    }
    default:
        break;
    }
    setGeometry(dados.left, dados.top, std::max(dados.width, 1), std::max(dados.height, 1));
    update();
}

void TObjetoFolha::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    switch (dados.tipo) {
    case TipoObjeto::Texto:
    case TipoObjeto::Banco:
        p.setFont(report::qtFont(dados.fonte));
        p.setPen(dados.fonte.color);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop, dados.caption);
        break;
    case TipoObjeto::Espaco:
        p.setPen(Qt::black);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setFont(report::qtFont(dados.fonte));
        p.setPen(dados.fonte.color);
        p.drawText(r.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, dados.caption);
        break;
    case TipoObjeto::Linha:
        // A pen of width 3 in the pen colour around the brush colour.
        p.fillRect(r, dados.corCaneta);
        p.fillRect(r.adjusted(dados.larguraCaneta, dados.larguraCaneta, -dados.larguraCaneta, -dados.larguraCaneta),
                   dados.corPincel);
        break;
    case TipoObjeto::Figura:
        if (m_figura.isNull())
            p.fillRect(r, Qt::lightGray);
        else
            p.drawPixmap(r, m_figura);
        break;
    }
}

void TObjetoFolha::mousePressEvent(QMouseEvent *e)
{
    ui::deliverErrors([&] {
        if (e->button() == Qt::LeftButton)
            m_folha->myMouseDown(this, e->position().toPoint());
    });
}

void TObjetoFolha::mouseMoveEvent(QMouseEvent *e) { m_folha->myMouseMove(this, e->position().toPoint()); }

void TObjetoFolha::mouseReleaseEvent(QMouseEvent *e) { m_folha->myMouseUp(this, e->position().toPoint()); }
