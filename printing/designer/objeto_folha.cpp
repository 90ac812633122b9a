#include "printing/designer/objeto_folha.h"
#include "printing/designer/frimpressao.h"
#include "platform/report/bandreport.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/pictures.h"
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

int Maior_Lado_Figura()
{
    // The full sheet at margins 0 is 793 x 1090 px on the designer's sheet;
    // a half sheet turns it on its side.
    constexpr double maiorLadoFolha = 1090;
    return int(std::ceil(maiorLadoFolha * Resolucao_Figuras_Impressao / report::PxPerInch));
}

namespace {

QByteArray codifica(const QImage &img, const char *formato, int qualidade)
{
    QByteArray saida;
    QBuffer b(&saida);
    b.open(QIODevice::WriteOnly);
    img.save(&b, formato, qualidade);
    return saida;
}

QString naoFigura(const QString &Arquivo)
{
    return QStringLiteral("O arquivo \"%1\" não é uma figura que possa ser aberta.").arg(Arquivo);
}

// Whether any pixel lets the paper show through.
bool transparente(const QImage &img)
{
    if (!img.hasAlphaChannel())
        return false;
    const QImage a = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *linha = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (qAlpha(linha[x]) < 255)
                return true;
    }
    return false;
}

} // namespace

QByteArray Figura_Do_Arquivo(const QString &Arquivo, int *Escala)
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
    // A file cut short decodes as far as it goes, the rest grey, without an
    // error (or fails as no picture at all): it is told by its format's own
    // end, in the same words for every format. A format whose end cannot be
    // told is not taken.
    switch (ui::pictureEnd(bytes)) {
    case ui::PictureEnd::Reached:
        break;
    case ui::PictureEnd::Cut:
        throw ErroEstado(QStringLiteral("A figura \"%1\" está incompleta (o arquivo termina antes do fim da figura) "
                                        "e não foi incluída.").arg(Arquivo));
    case ui::PictureEnd::NotJudged:
        throw ErroEstado(naoFigura(Arquivo));
    }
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
    // What a figure can print is at most the sheet at print resolution: a
    // larger picture is kept reduced by the smallest whole factor that
    // brings it there, so its scale, multiplied by the same factor, still
    // draws it at the size the user set.
    int fator = 1;
    QSize guardado = natural;
    if (natural.isValid() && !natural.isEmpty()) {
        const int lado = std::max(natural.width(), natural.height());
        fator = (lado + Maior_Lado_Figura() - 1) / Maior_Lado_Figura();
        if (fator > 1)
            guardado = QSize(std::max(1, (natural.width() + fator - 1) / fator),
                             std::max(1, (natural.height() + fator - 1) / fator));
    }
    const bool jpeg = formato == "jpeg" || formato == "jpg";
    const bool guarda = fator == 1 && (jpeg || formato == "bmp");
    // Decoded whole (a JPEG straight at the size it is kept at, which reads
    // every byte of it all the same), so a damaged file is refused here.
    if (fator > 1 && leitor.supportsOption(QImageIOHandler::ScaledSize))
        leitor.setScaledSize(guardado);
    QImage img = leitor.read();
    if (img.isNull())
        throw ErroEstado(naoFigura(Arquivo));
    if (fator > 1 && img.size() != guardado)
        img = img.scaled(guardado, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (Escala && fator > 1)
        *Escala = std::min(10000, *Escala * fator);
    if (guarda)
        return bytes;
    // Transparency is kept where it is (PNG); an opaque picture is a JPEG,
    // which every reader of the models knows.
    if (!jpeg && transparente(img))
        return codifica(img, "PNG", -1);
    QImage fundo(img.size(), QImage::Format_RGB32);
    fundo.fill(Qt::white);
    {
        QPainter p(&fundo);
        p.drawImage(0, 0, img);
    }
    return codifica(fundo, "JPG", fator > 1 && jpeg ? 90 : 95);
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
    const bool conflito = ui::isConflictMarked(this);
    if (conflito)
        p.fillRect(r, QColor(0xff, 0xe0, 0x8a));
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
    // Changed here and on another workstation: marked until the user's
    // next save settles it (the tooltip says what is stored there).
    if (conflito) {
        p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(1, 1, -1, -1));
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
