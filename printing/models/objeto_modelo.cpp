/*
 * Converts a print model's objects to and from their stored state, a component stream of named
 * properties, and works out what a picture object costs to decode and to print. Novo gives each
 * kind its defaults. Estado_Objeto writes the modelled fields, then mantemLidas restores what was
 * read, so an unchanged property keeps its stored form and an unmodelled one survives.
 * Carrega_Objeto reads a state into a copy of the target. A stored picture is a length-prefixed
 * class name, a 32-bit little-endian size and the file; defineFigura builds it and arquivoDe
 * checks it.
 */
#include "printing/models/objeto_modelo.h"
#include "platform/stream/componentstream.h"
#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <atomic>
#include <cmath>

using stream::Value;
using stream::ValueType;

// The word stored for each kind. A value outside the five kinds gives an empty string, and
// Tipo_Da_Palavra never matches that.
QString Palavra_Tipo(TipoObjeto tipo)
{
    switch (tipo) {
    case TipoObjeto::Espaco: return QStringLiteral("ESPAÇO");
    case TipoObjeto::Texto: return QStringLiteral("TEXTO");
    case TipoObjeto::Banco: return QStringLiteral("BANCO");
    case TipoObjeto::Linha: return QStringLiteral("LINHA");
    case TipoObjeto::Figura: return QStringLiteral("FIGURA");
    }
    return QString();
}

// Inverse of Palavra_Tipo, found by trying each of the five kinds. The match is exact and
// case-sensitive, and `tipo` is left untouched when nothing matches.
bool Tipo_Da_Palavra(const QString &palavra, TipoObjeto *tipo)
{
    for (TipoObjeto t : {TipoObjeto::Espaco, TipoObjeto::Texto, TipoObjeto::Banco, TipoObjeto::Linha, TipoObjeto::Figura})
        if (Palavra_Tipo(t) == palavra) {
            *tipo = t;
            return true;
        }
    return false;
}

// The defaults set here are chosen against Estado_Objeto's omissions. A Linha gets a white pen of
// width 3 and a black brush, and each of these differs from what the writer leaves out, so all
// three are stored. An Espaco's AutoSize false and sbsSingle border are stored too.
ObjetoModelo ObjetoModelo::Novo(TipoObjeto tipo, const QString &nome)
{
    ObjetoModelo o;
    o.tipo = tipo;
    o.nome = nome;
    o.hint = Palavra_Tipo(tipo);
    switch (tipo) {
    case TipoObjeto::Espaco:
        o.autoSize = false;
        o.borda = QStringLiteral("sbsSingle");
        break;
    case TipoObjeto::Linha:
        // The designer's separator: a 2-px black bar between white borders.
        o.height = 8;
        o.corCaneta = Qt::white;
        o.larguraCaneta = 3;
        o.corPincel = Qt::black;
        break;
    case TipoObjeto::Figura:
        // helpContext is the percentage that tamanhoDesenho and tamanhoImpressao apply to the
        // picture's natural size, so 100 draws a new picture at its own size.
        o.esticar = true;
        o.helpContext = 100;
        break;
    default:
        break;
    }
    return o;
}

// The class name written into the stream; Texto and Banco both fall to the label class.
QByteArray ObjetoModelo::classe() const
{
    switch (tipo) {
    case TipoObjeto::Espaco: return "TStaticText";
    case TipoObjeto::Linha: return "TShape";
    case TipoObjeto::Figura: return "TImage";
    default: return "TLabel";
    }
}

// The stored picture opens with a length byte n and then n bytes of class name. With a leading 8,
// for example, the next 8 bytes are returned; mid clips when fewer follow.
QByteArray ObjetoModelo::classeFigura() const
{
    if (figura.isEmpty())
        return QByteArray();
    const int n = quint8(figura[0]);
    return figura.mid(1, n);
}

namespace {

// Counters of every decode imagem performs and of the pixels it produced, read through
// Figuras_Decodificadas and Pixels_Decodificados; being atomic, increments from different threads
// do not race.
std::atomic<quint64> g_figuras{0};
std::atomic<quint64> g_pixels{0};

// The picture file inside the stored picture: its class name, a 32-bit size,
// the file. Empty when the sizes do not agree.
QByteArray arquivoDe(const QByteArray &figura, bool copia)
{
    if (figura.isEmpty())
        return QByteArray();
    const int n = quint8(figura[0]);
    // The length byte, n name bytes and 4 size bytes must all be present before the size can be
    // read; with n = 8 that is at least 13 bytes.
    if (figura.size() < 1 + n + 4)
        return QByteArray();
    const qint32 size = qFromLittleEndian<qint32>(figura.constData() + 1 + n);
    // A negative size, or one larger than the bytes that follow, is refused. Bytes beyond the
    // announced size are ignored.
    if (size < 0 || size > figura.size() - (1 + n + 4))
        return QByteArray();
    // With `copia` false the result points into `figura` without copying, so it is valid only
    // while that array stays alive and unchanged; the callers here use it only within the call.
    return copia ? figura.mid(1 + n + 4, size) : QByteArray::fromRawData(figura.constData() + 1 + n + 4, size);
}

// A reader over the picture file, limited like every reader of stored
// states: a forged header must not make it allocate without bound.
struct Leitor
{
    explicit Leitor(const QByteArray &arquivo) : buf()
    {
        buf.setData(arquivo);
        buf.open(QIODevice::ReadOnly);
        reader.setDevice(&buf);
        // QImageReader counts this limit in megabytes. Members are destroyed in reverse order, so
        // the reader is gone before the buffer it reads from.
        reader.setAllocationLimit(256);
    }
    QBuffer buf;
    QImageReader reader;
};

} // namespace

// A real copy, so the result stays valid after `figura` changes.
QByteArray ObjetoModelo::arquivoFigura() const { return arquivoDe(figura, true); }

QImage ObjetoModelo::imagem() const { return imagem(QSize()); }

// The picture is decoded at `tamanho` when that is valid, non-empty and not the natural size, and
// at natural size otherwise. The handler scales while decoding when it supports that. Otherwise,
// or when it produced another size, the result is scaled smoothly without keeping the aspect
// ratio. An unreadable picture gives a null image, still counted as one decode of zero pixels.
QImage ObjetoModelo::imagem(const QSize &tamanho) const
{
    const QByteArray file = arquivoDe(figura, false);
    if (file.isEmpty())
        return QImage();
    Leitor l(file);
    const QSize natural = l.reader.size();
    const bool reduz = tamanho.isValid() && !tamanho.isEmpty() && natural.isValid() && tamanho != natural;
    if (reduz && l.reader.supportsOption(QImageIOHandler::ScaledSize))
        l.reader.setScaledSize(tamanho);
    QImage img = l.reader.read();
    ++g_figuras;
    g_pixels += quint64(img.width()) * quint64(img.height());
    if (reduz && !img.isNull() && img.size() != tamanho)
        img = img.scaled(tamanho, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img;
}

// Read from the header alone, without decoding. The size is invalid when the file is malformed,
// the reader cannot tell, or the size is empty.
QSize ObjetoModelo::tamanhoFigura() const
{
    const QByteArray file = arquivoDe(figura, false);
    if (file.isEmpty())
        return QSize();
    Leitor l(file);
    const QSize s = l.reader.size();
    return s.isValid() && !s.isEmpty() ? s : QSize();
}

// The size on the sheet is the natural size times helpContext percent, truncated; 640×480 at 50
// gives 320×240.
QSize ObjetoModelo::tamanhoDesenho() const
{
    const QSize n = tamanhoFigura();
    if (!n.isValid())
        return QSize();
    return QSize(int(std::trunc(double(n.width()) * helpContext / 100.0)),
                 int(std::trunc(double(n.height()) * helpContext / 100.0)));
}

// The drawn size is converted from screen pixels to Resolucao_Figuras_Impressao and rounded up.
// With natural 1000×800, helpContext 50 and a ratio k of 1.5: 500×400 becomes 750×600, below
// natural, so it is used. When either side would reach the natural size, the natural size is
// returned instead, so the picture is never asked larger than the file holds. A helpContext of 0
// or below gives 1×1.
QSize ObjetoModelo::tamanhoImpressao() const
{
    const QSize n = tamanhoFigura();
    if (!n.isValid())
        return QSize();
    const double k = Resolucao_Figuras_Impressao / report::PxPerInch;
    const double w = std::ceil(std::trunc(double(n.width()) * helpContext / 100.0) * k);
    const double h = std::ceil(std::trunc(double(n.height()) * helpContext / 100.0) * k);
    if (w >= n.width() || h >= n.height())
        return n;
    return QSize(std::max(1, int(w)), std::max(1, int(h)));
}

// The pixels a print decode will produce. This is the reduced size only when the handler can scale
// while decoding; otherwise imagem decodes the full picture before scaling, so the natural size is
// what counts.
qint64 ObjetoModelo::pixelsImpressao() const
{
    const QByteArray file = arquivoDe(figura, false);
    if (file.isEmpty())
        return 0;
    Leitor l(file);
    const QSize n = l.reader.size();
    if (!n.isValid() || n.isEmpty())
        return 0;
    const QSize s = l.reader.supportsOption(QImageIOHandler::ScaledSize) ? tamanhoImpressao() : n;
    return qint64(s.width()) * s.height();
}

QString Recusa_Pixels_Figuras(qint64 Pixels)
{
    // Empty means within the limit. Otherwise the total is shown in millions to one decimal, with
    // a comma as the decimal mark.
    if (Pixels <= Limite_Pixels_Figuras)
        return QString();
    return QStringLiteral("As figuras deste modelo somam %1 milhões de pixels na impressão, acima do limite de %2 "
                          "milhões. Use figuras menores ou em escala menor.")
        .arg(QString::number(double(Pixels) / 1e6, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')))
        .arg(Limite_Pixels_Figuras / 1000000);
}

QString Recusa_Bytes_Figuras(qint64 Bytes)
{
    if (Bytes <= Limite_Bytes_Figuras)
        return QString();
    auto mb = [](qint64 b) { return QString::number(double(b) / (1024 * 1024), 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')); };
    return QStringLiteral("As figuras deste modelo somam %1 MB guardados, acima do limite de %2 MB. "
                          "Use figuras menores ou menos figuras.")
        .arg(mb(Bytes), QString::number(Limite_Bytes_Figuras / (1024 * 1024)));
}

// An estimate of a picture object's weight: its picture bytes, four bytes per character of
// helpKeyword, and a flat 1024.
qint64 Bytes_Figura(const ObjetoModelo &Figura)
{
    return Figura.figura.size() + 4 * qint64(Figura.helpKeyword.size()) + 1024;
}

quint64 Figuras_Decodificadas() { return g_figuras.load(); }
quint64 Pixels_Decodificados() { return g_pixels.load(); }

void ObjetoModelo::defineFigura(const QByteArray &arquivo)
{
    // The class is chosen from the file's first bytes; any file not recognised is labelled as the
    // JPEG class. Each name is short enough for its length to fit the single leading byte.
    QByteArray cls = "TJPEGImage";
    if (arquivo.startsWith("BM"))
        cls = "TBitmap";
    else if (arquivo.startsWith("\x89PNG"))
        cls = "TPngImage";
    QByteArray d;
    d += char(cls.size());
    d += cls;
    char size[4];
    qToLittleEndian(qint32(arquivo.size()), size);
    d.append(size, 4);
    d += arquivo;
    figura = d;
}

// ---- colours: TColor is 0x00BBGGRR, or a named constant

namespace {

struct Cor { const char *nome; quint32 bgr; };
const Cor kCores[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},  {"clPurple", 0x800080}, {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},   {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},  {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
};

QColor deBgr(quint32 v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }

// Every refusal of a malformed property ends here, so reading stops with an ErroEstado that names
// the property.
[[noreturn]] void falha(const QByteArray &prop, const char *esperado)
{
    throw ErroEstado(QStringLiteral("Propriedade %1: esperado %2.").arg(stream::decodeAnsi(prop), QString::fromUtf8(esperado)));
}

QColor corDe(const stream::Property &p)
{
    const Value &v = p.value;
    if (v.isInteger()) {
        const quint32 c = quint32(v.integer);
        // System colours (high byte set): the text colours are black, the
        // rest of the window colours white.
        if (c & 0xFF000000u)
            return (c & 0xFF) == 8 || (c & 0xFF) == 18 ? QColor(Qt::black) : QColor(Qt::white);
        return deBgr(c);
    }
    // Names match case-insensitively. clNone gives an invalid colour, and any unlisted name gives
    // white. A value that is neither an integer nor an identifier throws.
    if (v.type == ValueType::Ident) {
        for (const Cor &c : kCores)
            if (v.bytes.compare(c.nome, Qt::CaseInsensitive) == 0)
                return deBgr(c.bgr);
        if (v.bytes.compare("clNone", Qt::CaseInsensitive) == 0)
            return QColor();
        if (v.bytes.compare("clWindowText", Qt::CaseInsensitive) == 0 || v.bytes.compare("clBtnText", Qt::CaseInsensitive) == 0)
            return QColor(Qt::black);
        return QColor(Qt::white);
    }
    falha(p.name, "uma cor");
}

Value valorCor(const QColor &c)
{
    // Alpha is dropped. A colour equal to a listed one is stored by name, anything else as a
    // 32-bit integer.
    const quint32 bgr = quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
    for (const Cor &k : kCores)
        if (k.bgr == bgr)
            return Value::fromIdent(k.nome);
    Value v;
    v.type = ValueType::Int32;
    v.integer = bgr;
    return v;
}

int inteiro(const stream::Property &p)
{
    // Any integer kind is accepted while it fits 32 bits; a wider value is refused rather than
    // truncated.
    if (!p.value.isInteger() || p.value.integer < INT32_MIN || p.value.integer > INT32_MAX)
        falha(p.name, "um inteiro");
    return int(p.value.integer);
}

QString texto(const stream::Property &p)
{
    if (!p.value.isText())
        falha(p.name, "um texto");
    const QString t = p.value.toText();
    // The limit counts the UTF-16 units of the decoded text.
    if (t.size() > Limite_Texto_Objeto)
        throw ErroEstado(QStringLiteral("Propriedade %1: texto de %2 caracteres, acima do limite de %3.")
                             .arg(stream::decodeAnsi(p.name)).arg(t.size()).arg(Limite_Texto_Objeto));
    return t;
}

// A font's size in points from its stored height (pixels at 96 dpi,
// negative for the character height) or size (points). A value beyond the
// largest font is refused, the most negative integer included (its
// magnitude is no int).
double pontosFonte(const stream::Property &p, double pontosPorUnidade)
{
    const qint64 v = inteiro(p);
    // A Font.Height of -16 at 72/96 gives 12 points. v is 64-bit, so negating it cannot overflow
    // here.
    const double pontos = double(v < 0 ? -v : v) * pontosPorUnidade;
    if (v == INT32_MIN || pontos > Limite_Fonte_Pontos)
        throw ErroEstado(QStringLiteral("Propriedade %1: tamanho de fonte fora do intervalo (%2).")
                             .arg(stream::decodeAnsi(p.name)).arg(v));
    return pontos;
}

bool logico(const stream::Property &p)
{
    // Only the True and False kinds are accepted; an integer 0 or 1 throws.
    if (p.value.type != ValueType::True && p.value.type != ValueType::False)
        falha(p.name, "True ou False");
    return p.value.type == ValueType::True;
}

QByteArray ident(const stream::Property &p)
{
    if (p.value.type != ValueType::Ident)
        falha(p.name, "um identificador");
    return p.value.bytes;
}

// The properties the object models; every other one is kept as it came.
bool modelada(const QByteArray &nome)
{
    static const char *const kNomes[] = {"tag", "left", "top", "width", "height", "hint", "caption", "alignment",
                                         "autosize", "borderstyle", "font.charset", "font.color", "font.height",
                                         "font.size", "font.name", "font.style", "parentfont", "brush.color",
                                         "pen.color", "pen.width", "picture.data", "stretch", "helpcontext",
                                         "helpkeyword"};
    // Names are compared lower-cased, with dotted names for nested properties, as Carrega_Objeto
    // matches them.
    const QByteArray n = nome.toLower();
    for (const char *k : kNomes)
        if (n == k)
            return true;
    return false;
}

bool ehCor(const QByteArray &nome)
{
    const QByteArray n = nome.toLower();
    return n == "font.color" || n == "pen.color" || n == "brush.color";
}

// Whether a stored value says what the new one says, so the stored form
// (a colour's name, an integer's width, a string's kind) can stay.
bool mesmoSentido(const stream::Property &lida, const stream::Property &nova)
{
    // Colours compare by resolved value, so a stored name and an integer for the same colour
    // agree; a colour that cannot be resolved counts as changed.
    if (ehCor(nova.name)) {
        try {
            return corDe(lida) == corDe(nova);
        } catch (const ErroEstado &) {
            return false;
        }
    }
    const Value &a = lida.value;
    const Value &b = nova.value;
    // Integers of different widths, and texts of different string kinds, compare by value;
    // anything else must match exactly.
    if (a.isInteger() && b.isInteger())
        return a.integer == b.integer;
    if (a.isText() && b.isText())
        return a.toText() == b.toText();
    return a == b;
}

const stream::Property *procura(const std::vector<stream::Property> &lista, const QByteArray &nome)
{
    for (const stream::Property &p : lista)
        if (p.name.compare(nome, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// Brings what was read back into the properties about to be written: a
// modelled property whose meaning is unchanged keeps its stored form (the
// font's charset, which is not modelled beyond its presence, always), and an
// unmodelled one goes back in after the property it followed.
void mantemLidas(std::vector<stream::Property> &props, const std::vector<stream::Property> &lidas)
{
    // Nothing was read (a new object), so the written list stands as built.
    if (lidas.empty())
        return;
    // First pass: a property being written that was also read takes the read value when it means
    // the same. For example, a system colour read as an integer resolves to white, is rebuilt as
    // clWhite, and so goes back to its integer.
    for (stream::Property &p : props)
        if (const stream::Property *l = procura(lidas, p.name))
            if (p.name.compare("Font.Charset", Qt::CaseInsensitive) == 0 || mesmoSentido(*l, p))
                p.value = l->value;
    size_t onde = 0;  // where the next kept property goes
    // Second pass, over the read properties in order. A modelled one moves the insertion point to
    // just after the last written property of that name. A modelled one that is no longer written
    // stays out, so clearing a field removes it.
    for (const stream::Property &l : lidas) {
        if (modelada(l.name)) {
            for (size_t i = 0; i < props.size(); ++i)
                if (props[i].name.compare(l.name, Qt::CaseInsensitive) == 0)
                    onde = i + 1;
            continue;
        }
        // An unmodelled property already present is not added twice. Otherwise it is inserted at
        // the point, and the point advances so that several kept in a row keep their order.
        if (procura(props, l.name))
            continue;
        props.insert(props.begin() + std::min(onde, props.size()), l);
        ++onde;
    }
}

} // namespace

QByteArray Estado_Objeto(const ObjetoModelo &o)
{
    stream::Component c;
    c.className = o.classe();
    c.name = stream::encodeAnsi(o.nome);
    auto put = [&c](const char *name, const Value &v) { c.properties.push_back({name, v}); };
    // Properties go out in a fixed order, and most are left out when they hold their default: Tag
    // 0, an empty Hint, Caption or HelpKeyword, alignment 0, HelpContext 0.
    if (o.tag != 0)
        put("Tag", Value::fromInteger(o.tag));
    put("Left", Value::fromInteger(o.left));
    put("Top", Value::fromInteger(o.top));
    put("Width", Value::fromInteger(o.width));
    put("Height", Value::fromInteger(o.height));
    if (!o.hint.isEmpty())
        put("Hint", Value::fromText(o.hint));
    auto font = [&] {
        if (!o.fonteEscolhida)
            return;
        put("Font.Charset", Value::fromIdent("DEFAULT_CHARSET"));
        put("Font.Color", valorCor(o.fonte.color));
        // Stored as negative pixels at 96 dpi: 12 points gives -16.
        put("Font.Height", Value::fromInteger(-qRound(o.fonte.pointSize * 96.0 / 72.0)));
        put("Font.Name", Value::fromText(o.fonte.family));
        std::vector<QByteArray> style;
        if (o.fonte.bold)
            style.push_back("fsBold");
        if (o.fonte.italic)
            style.push_back("fsItalic");
        if (o.fonte.underline)
            style.push_back("fsUnderline");
        if (o.fonte.strikeOut)
            style.push_back("fsStrikeOut");
        put("Font.Style", Value::fromSet(style));
        put("ParentFont", Value::fromBool(false));
    };
    static const char *const kAlign[] = {"taLeftJustify", "taRightJustify", "taCenter"};
    auto fim = [&] { mantemLidas(c.properties, o.lidas); };
    switch (o.tipo) {
    case TipoObjeto::Texto:
    case TipoObjeto::Banco:
    case TipoObjeto::Espaco:
        // Only 1 and 2 are written, as indexes into kAlign. 0 or an out-of-range value leaves
        // Alignment out, which Carrega_Objeto reads back as 0.
        if (o.alinhamento > 0 && o.alinhamento < 3)
            put("Alignment", Value::fromIdent(kAlign[o.alinhamento]));
        if (o.tipo == TipoObjeto::Espaco) {
            if (!o.autoSize)
                put("AutoSize", Value::fromBool(false));
            if (!o.borda.isEmpty() && o.borda != QLatin1String("sbsNone"))
                put("BorderStyle", Value::fromIdent(o.borda.toLatin1()));
        }
        if (!o.caption.isEmpty())
            put("Caption", Value::fromText(o.caption));
        font();
        break;
    case TipoObjeto::Linha:
        // Each is written only when it differs from a white brush, a black pen and width 1.
        if (o.corPincel != QColor(Qt::white))
            put("Brush.Color", valorCor(o.corPincel));
        if (o.corCaneta != QColor(Qt::black))
            put("Pen.Color", valorCor(o.corCaneta));
        if (o.larguraCaneta != 1)
            put("Pen.Width", Value::fromInteger(o.larguraCaneta));
        break;
    case TipoObjeto::Figura:
        if (!o.helpKeyword.isEmpty())
            put("HelpKeyword", Value::fromText(o.helpKeyword));
        if (o.helpContext != 0)
            put("HelpContext", Value::fromInteger(o.helpContext));
        if (!o.figura.isEmpty())
            put("Picture.Data", Value::fromBinary(o.figura));
        if (o.esticar)
            put("Stretch", Value::fromBool(true));
        break;
    }
    // Runs last, so read properties are reconciled against the complete list just built.
    fim();
    return stream::write(c);
}

// Properties absent from the state keep `alvo`'s values, because the copy starts from it. Names
// match case-insensitively, and a later duplicate overwrites an earlier one.
void Carrega_Objeto(const QByteArray &estado, ObjetoModelo &alvo)
{
    stream::Component c;
    try {
        c = stream::read(estado);
    } catch (const stream::StreamError &e) {
        // A stream error becomes ErroEstado carrying the byte offset where reading failed.
        throw ErroEstado(e.message() + QStringLiteral(" (posição %1)").arg(e.offset()));
    }
    // Applied to a copy, so a property of the wrong kind leaves the object
    // as it was.
    ObjetoModelo o = alvo;
    o.nome = stream::decodeAnsi(c.name);
    // Every property read is kept, so the next Estado_Objeto can restore stored forms and
    // unmodelled properties.
    o.lidas = c.properties;
    for (const stream::Property &p : c.properties) {
        const QByteArray n = p.name.toLower();
        if (n == "tag") o.tag = inteiro(p);
        else if (n == "left") o.left = inteiro(p);
        else if (n == "top") o.top = inteiro(p);
        else if (n == "width") o.width = inteiro(p);
        else if (n == "height") o.height = inteiro(p);
        else if (n == "hint") o.hint = texto(p);
        else if (n == "caption") o.caption = texto(p);
        else if (n == "alignment") {
            const QByteArray a = ident(p);
            // Any other identifier, taLeftJustify included, gives 0.
            o.alinhamento = a == "taRightJustify" ? 1 : a == "taCenter" ? 2 : 0;
        } else if (n == "autosize") o.autoSize = logico(p);
        else if (n == "borderstyle") o.borda = QString::fromLatin1(ident(p));
        else if (n == "font.name") { o.fonte.family = texto(p); o.fonteEscolhida = true; }
        else if (n == "font.height") {
            o.fonte.pointSize = pontosFonte(p, 72.0 / 96.0);
            o.fonteEscolhida = true;
        } else if (n == "font.size") { o.fonte.pointSize = pontosFonte(p, 1.0); o.fonteEscolhida = true; }
        else if (n == "font.color") { o.fonte.color = corDe(p); o.fonteEscolhida = true; }
        else if (n == "font.style") {
            if (p.value.type != ValueType::Set)
                falha(p.name, "um conjunto");
            // The set replaces all four flags, so an empty set clears them; unknown members are
            // ignored.
            o.fonte.bold = o.fonte.italic = o.fonte.underline = o.fonte.strikeOut = false;
            for (const QByteArray &s : p.value.set) {
                if (s == "fsBold") o.fonte.bold = true;
                else if (s == "fsItalic") o.fonte.italic = true;
                else if (s == "fsUnderline") o.fonte.underline = true;
                else if (s == "fsStrikeOut") o.fonte.strikeOut = true;
            }
            o.fonteEscolhida = true;
        } else if (n == "parentfont") { if (!logico(p)) o.fonteEscolhida = true; }
        else if (n == "brush.color") o.corPincel = corDe(p);
        else if (n == "pen.color") o.corCaneta = corDe(p);
        else if (n == "pen.width") o.larguraCaneta = inteiro(p);
        else if (n == "picture.data") {
            if (p.value.type != ValueType::Binary)
                falha(p.name, "dados binários");
            o.figura = p.value.bytes;
            // The declared size must equal what arquivoDe extracts. A size of 100 over 60 bytes of
            // file fails, because arquivoDe then yields nothing; extra bytes after the file pass.
            const int len = o.figura.isEmpty() ? 0 : quint8(o.figura[0]);
            if (o.figura.size() < 1 + len + 4 || o.arquivoFigura().size()
                    != qFromLittleEndian<qint32>(o.figura.constData() + 1 + len))
                falha(p.name, "classe, tamanho e arquivo da figura");
        } else if (n == "stretch") o.esticar = logico(p);
        else if (n == "helpcontext") o.helpContext = inteiro(p);
        else if (n == "helpkeyword") o.helpKeyword = texto(p);
        // Other properties of the controls (colour, visibility, transparency)
        // do not change what prints: models that carry them still open.
    }
    alvo = o;
}
