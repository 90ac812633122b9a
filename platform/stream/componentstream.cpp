/*
 * Reads and writes a component tree in a binary object-state stream, and converts text to and from
 * the Windows-1252 code page. read() runs a Reader over the bytes. It checks the "TPF0" signature,
 * then decodes one component recursively: optional flags, class name, name, properties ending in
 * an empty name, then children ending in a zero byte. Each property holds a Value tagged by a type
 * byte. Every read is bounds-checked first and charged against the depth, element and byte budgets
 * in Limits, throwing StreamError with the offset where decoding stopped. write() runs a Writer
 * that emits the same layout in the same order.
 */
#include "platform/stream/componentstream.h"
#include <QDataStream>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace stream {

// The runtime_error text carries the message followed by the offset, while message and offset are
// also kept apart as fields.
StreamError::StreamError(const QString &message, qint64 offset)
    : std::runtime_error(QStringLiteral("%1 (posição %2)").arg(message).arg(offset).toStdString()),
      m_message(message), m_offset(offset)
{
}

// ---- Windows-1252

static const char16_t kHigh[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Bytes below 0x80 and from 0xA0 up map to the same code point; only 0x80–0x9F go through kHigh,
// so the output has exactly one QChar per input byte.
QString decodeAnsi(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const quint8 b = quint8(ch);
        if (b >= 0x80 && b < 0xA0) {
            // The five unassigned bytes keep their value, so nothing is lost.
            out += kHigh[b - 0x80] == 0xFFFD ? QChar(b) : QChar(kHigh[b - 0x80]);
        } else {
            out += QChar(b);
        }
    }
    return out;
}

// Inverse of decodeAnsi, one byte per QChar. Code points below 0x80, from 0xA0 to 0xFF, and the
// 0x80–0x9F values that kHigh leaves unassigned pass through as their own byte, so U+00E9 gives
// byte 0xE9. Anything else is looked up in kHigh and written as 0x80 plus its index, or as '?'
// with lossless cleared (a CJK ideograph, say). lossless may be null.
QByteArray encodeAnsi(const QString &text, bool *lossless)
{
    QByteArray out;
    out.reserve(text.size());
    bool ok = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u < 0x100) || (u >= 0x80 && u < 0xA0 && kHigh[u - 0x80] == 0xFFFD)) {
            out += char(u);
            continue;
        }
        int found = -1;
        // A linear search over the 32 entries; 0xFFFD entries are skipped, so U+FFFD itself never
        // matches an unassigned slot and becomes '?'.
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == u && u != 0xFFFD)
                found = i;
        if (found >= 0) {
            out += char(0x80 + found);
        } else {
            out += '?';
            ok = false;
        }
    }
    if (lossless)
        *lossless = ok;
    return out;
}

// ---- values

Value Value::fromInteger(qint64 v)
{
    Value r;
    r.integer = v;
    // Picks the narrowest integer kind whose signed range holds v: 100 is Int8, 200 and -129 are
    // Int16, 40000 is Int32, and 2^31 is Int64.
    if (v >= -128 && v <= 127)
        r.type = ValueType::Int8;
    else if (v >= -32768 && v <= 32767)
        r.type = ValueType::Int16;
    else if (v >= INT32_MIN && v <= INT32_MAX)
        r.type = ValueType::Int32;
    else
        r.type = ValueType::Int64;
    return r;
}

Value Value::fromText(const QString &text)
{
    Value r;
    bool lossless = true;
    // Text that Windows-1252 can hold is kept in single-byte form: String when it fits a one-byte
    // length (up to 255 bytes), LString beyond that. If any character cannot be held, the whole
    // text stays UTF-16 in WString.
    const QByteArray ansi = encodeAnsi(text, &lossless);
    if (!lossless) {
        r.type = ValueType::WString;
        r.wide = text;
    } else {
        r.type = ansi.size() <= 255 ? ValueType::String : ValueType::LString;
        r.bytes = ansi;
    }
    return r;
}

Value Value::fromIdent(const QByteArray &ident)
{
    Value r;
    r.type = ValueType::Ident;
    r.bytes = ident;
    return r;
}

Value Value::fromBool(bool b)
{
    Value r;
    r.type = b ? ValueType::True : ValueType::False;
    return r;
}

Value Value::fromSet(const std::vector<QByteArray> &idents)
{
    Value r;
    r.type = ValueType::Set;
    r.set = idents;
    return r;
}

Value Value::fromBinary(const QByteArray &data)
{
    Value r;
    r.type = ValueType::Binary;
    r.bytes = data;
    return r;
}

// The 80-bit extended format of the x87, little-endian.
static QByteArray toExtended(double d)
{
    QByteArray out(10, '\0');
    // Zero, infinities and NaN all come out as ten zero bytes with only the sign bit kept.
    if (d == 0 || !std::isfinite(d)) {
        if (std::signbit(d))
            out[9] = char(0x80);
        return out;
    }
    // frexp gives |d| = m·2^exp with m in [0.5,1). m·2^64 puts m's top bit at bit 63, the format's
    // explicit integer bit, and the biased exponent is exp-1+16383. For d = 1: m = 0.5 and exp =
    // 1, so the mantissa is 0x8000000000000000 and the exponent 16383.
    int exp = 0;
    const double m = std::frexp(std::fabs(d), &exp);  // m in [0.5, 1)
    const quint64 mant = quint64(std::ldexp(m, 64));
    const quint16 e = quint16(exp - 1 + 16383) | (d < 0 ? 0x8000 : 0);
    qToLittleEndian(mant, out.data());
    qToLittleEndian(e, out.data() + 8);
    return out;
}

static double fromExtended(const QByteArray &b)
{
    // Anything other than exactly 10 bytes reads as 0.
    if (b.size() != 10)
        return 0;
    QDataStream in(b);
    in.setByteOrder(QDataStream::LittleEndian);
    quint64 mant = 0;
    quint16 se = 0;
    in >> mant >> se;
    const int e = se & 0x7FFF;
    if (mant == 0 && e == 0)
        return 0;
    // Inverse of toExtended: the mantissa times 2^(e-16383-63). A mantissa of 2^63 with e = 16383
    // gives 1.0.
    const double v = std::ldexp(double(mant), e - 16383 - 63);
    return (se & 0x8000) ? -v : v;
}

Value Value::fromDouble(double d)
{
    Value r;
    r.type = ValueType::Extended;
    r.bytes = toExtended(d);
    return r;
}

bool Value::isInteger() const
{
    return type == ValueType::Int8 || type == ValueType::Int16 || type == ValueType::Int32 || type == ValueType::Int64;
}

bool Value::isText() const
{
    return type == ValueType::String || type == ValueType::LString || type == ValueType::WString || type == ValueType::Utf8String;
}

bool Value::isFloat() const
{
    return type == ValueType::Extended || type == ValueType::Single || type == ValueType::Double
           || type == ValueType::Date || type == ValueType::Currency;
}

// Non-integer kinds read as 0; no conversion from text or floats is made.
qint64 Value::toInteger() const { return isInteger() ? integer : 0; }

QString Value::toText() const
{
    // String and LString hold Windows-1252 bytes and Utf8String holds UTF-8; WString is already
    // decoded. Every other kind gives a null QString.
    switch (type) {
    case ValueType::String:
    case ValueType::LString: return decodeAnsi(bytes);
    case ValueType::WString: return wide;
    case ValueType::Utf8String: return QString::fromUtf8(bytes);
    default: return QString();
    }
}

double Value::toDouble() const
{
    if (isInteger())
        return double(integer);
    // Integers convert directly. Currency is a little-endian 64-bit count of ten-thousandths, so a
    // stored 12345 reads as 1.2345. Single, Double and Date copy their raw bytes into the float as
    // they are.
    switch (type) {
    case ValueType::Extended: return fromExtended(bytes);
    case ValueType::Single: {
        float f;
        std::memcpy(&f, bytes.constData(), 4);
        return f;
    }
    case ValueType::Double:
    case ValueType::Date: {
        double d;
        std::memcpy(&d, bytes.constData(), 8);
        return d;
    }
    case ValueType::Currency: return double(qFromLittleEndian<qint64>(bytes.constData())) / 10000.0;
    default: return 0;
    }
}

bool Value::operator==(const Value &o) const
{
    // Every field is compared whatever the kind, so two values are equal only if their unused
    // fields match too. Collection items are compared one by one on order and properties.
    if (type != o.type || integer != o.integer || bytes != o.bytes || wide != o.wide || set != o.set || list != o.list
        || items.size() != o.items.size())
        return false;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].order != o.items[i].order || items[i].properties != o.items[i].properties)
            return false;
    return true;
}

const Property *Component::find(const QByteArray &n) const
{
    // Names match without regard to case; the first match wins, and null is returned when none
    // does.
    for (const Property &p : properties)
        if (p.name.compare(n, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const Value *Component::value(const QByteArray &n) const
{
    const Property *p = find(n);
    return p ? &p->value : nullptr;
}

void Component::set(const QByteArray &n, const Value &v)
{
    // Replaces the value of the first property whose name matches without regard to case, keeping
    // its place and its stored spelling; otherwise appends a new property.
    for (Property &p : properties)
        if (p.name.compare(n, Qt::CaseInsensitive) == 0) {
            p.value = v;
            return;
        }
    properties.push_back({n, v});
}

// ---- reader

namespace {

class Reader
{
public:
    // m_d and m_l are kept as references, so the data and the limits must outlive the reader;
    // m_pos advances through m_d as each piece is read.
    Reader(const QByteArray &d, const Limits &l) : m_d(d), m_l(l) {}

    qint64 elements() const { return m_elements; }

    Component readState()
    {
        // The size limit is checked before anything is read, then the four signature bytes; after
        // the root component no byte may remain.
        if (m_d.size() > m_l.maxSize)
            fail(QStringLiteral("estado maior que o permitido (%1 bytes)").arg(m_d.size()));
        need(4, "assinatura");
        if (std::memcmp(m_d.constData(), "TPF0", 4) != 0)
            fail(QStringLiteral("assinatura \"TPF0\" ausente"));
        m_pos = 4;
        Component c = readComponent(0);
        if (m_pos != m_d.size())
            fail(QStringLiteral("%1 bytes após o fim do componente").arg(m_d.size() - m_pos));
        return c;
    }

private:
    // Every error carries m_pos at the moment of failure, which read()'s caller sees as the
    // offset.
    [[noreturn]] void fail(const QString &what) const { throw StreamError(QStringLiteral("Estado de objeto inválido: ") + what, m_pos); }

    void need(qint64 n, const char *what) const
    {
        // Fails when fewer than n bytes remain or when n is negative.
        if (n < 0 || m_pos + n > m_d.size())
            fail(QStringLiteral("%1 além do fim dos dados").arg(QString::fromUtf8(what)));
    }

    quint8 byte(const char *what)
    {
        need(1, what);
        return quint8(m_d[int(m_pos++)]);
    }

    QByteArray bytes(qint64 n, const char *what)
    {
        need(n, what);
        QByteArray b = m_d.mid(int(m_pos), int(n));
        m_pos += n;
        return b;
    }

    template <typename T> T fixed(const char *what)
    {
        need(sizeof(T), what);
        const T v = qFromLittleEndian<T>(m_d.constData() + m_pos);
        m_pos += sizeof(T);
        return v;
    }

    QByteArray shortString(const char *what)
    {
        const quint8 n = byte(what);
        return bytes(n, what);
    }

    qint64 length32(const char *what, int unit = 1)
    {
        // Reads a signed 32-bit count, then checks that count*unit bytes remain before anything is
        // allocated, so an oversized length fails at once. WString passes unit 2 because its count
        // is in characters.
        const qint32 n = fixed<qint32>(what);
        if (n < 0)
            fail(QStringLiteral("%1 com tamanho negativo").arg(QString::fromUtf8(what)));
        need(qint64(n) * unit, what);
        return n;
    }

    void depth(int d) const
    {
        if (d > m_l.maxDepth)
            fail(QStringLiteral("aninhamento acima de %1 níveis").arg(m_l.maxDepth));
    }

    // Charges the budget before the decoded tree grows: `n` elements and
    // `size` bytes of memory they will hold.
    void spend(qint64 n, qint64 size)
    {
        m_elements += n;
        m_decoded += size;
        if (m_elements > m_l.maxElements)
            fail(QStringLiteral("mais de %1 elementos").arg(m_l.maxElements));
        if (m_decoded > m_l.maxDecoded)
            fail(QStringLiteral("mais de %1 bytes depois de lido").arg(m_l.maxDecoded));
    }

    Component readComponent(int d)
    {
        // Depth is checked and the component charged before any of its bytes are read, so deep or
        // wide trees fail early.
        depth(d);
        spend(1, qint64(sizeof(Component)));
        Component c;
        // Filer flags: a byte whose high nibble is F, then the child position.
        need(1, "componente");
        // The flags byte is told apart from the class name's length byte only by its high nibble.
        // Bit 0x02 means an integer child position follows.
        if ((quint8(m_d[int(m_pos)]) & 0xF0) == 0xF0) {
            c.flags = byte("flags");
            if (c.flags & 0x02)
                c.childPos.push_back(readIntegerValue("posição do filho"));
        }
        c.className = shortString("nome da classe");
        if (c.className.isEmpty())
            fail(QStringLiteral("nome de classe vazio"));
        c.name = shortString("nome do componente");
        c.properties = readProperties(d);
        // Children until the empty marker.
        for (;;) {
            need(1, "lista de filhos");
            // A zero byte ends the children; any other byte starts another component one level
            // deeper.
            if (m_d[int(m_pos)] == 0) {
                ++m_pos;
                break;
            }
            c.children.push_back(readComponent(d + 1));
        }
        return c;
    }

    std::vector<Property> readProperties(int d)
    {
        std::vector<Property> props;
        for (;;) {
            // An empty name (length byte 0) ends the list. The name's bytes are charged to the
            // decoded budget along with the Property itself.
            QByteArray name = shortString("nome de propriedade");
            if (name.isEmpty())
                break;
            spend(1, qint64(sizeof(Property)) + name.size());
            Value v = readValue(d);
            props.push_back({std::move(name), std::move(v)});
        }
        return props;
    }

    // A child position or an item order: only an integer kind is read, so
    // no nesting can start here.
    Value readIntegerValue(const char *what)
    {
        need(1, what);
        const quint8 t = quint8(m_d[int(m_pos)]);
        if (t != quint8(ValueType::Int8) && t != quint8(ValueType::Int16) && t != quint8(ValueType::Int32)
            && t != quint8(ValueType::Int64))
            fail(QStringLiteral("%1 não é um inteiro").arg(QString::fromUtf8(what)));
        return readValue(0);
    }

    Value readValue(int d)
    {
        depth(d);
        spend(1, qint64(sizeof(Value)));
        Value v;
        // at is kept so an unknown type reports the offset of the type byte itself, not the byte
        // after it.
        const qint64 at = m_pos;
        const quint8 t = byte("tipo de valor");
        // Type bytes greater than the value of ValueType::Double are refused before the byte is
        // cast to ValueType.
        if (t > quint8(ValueType::Double)) {
            m_pos = at;
            fail(QStringLiteral("tipo de valor desconhecido %1").arg(t));
        }
        v.type = ValueType(t);
        switch (v.type) {
        case ValueType::Null:
        case ValueType::False:
        case ValueType::True:
        case ValueType::Nil:
            break;
        // Integers are sign-extended from their stored width, so an Int8 byte of 0xFF reads as -1.
        case ValueType::Int8: v.integer = qint8(byte("inteiro")); break;
        case ValueType::Int16: v.integer = fixed<qint16>("inteiro"); break;
        case ValueType::Int32: v.integer = fixed<qint32>("inteiro"); break;
        case ValueType::Int64: v.integer = fixed<qint64>("inteiro"); break;
        case ValueType::Extended: v.bytes = bytes(10, "número"); break;
        case ValueType::Single: v.bytes = bytes(4, "número"); break;
        case ValueType::Double:
        case ValueType::Date:
        case ValueType::Currency: v.bytes = bytes(8, "número"); break;
        case ValueType::String:
        case ValueType::Ident: v.bytes = shortString("texto"); break;
        case ValueType::LString:
        case ValueType::Utf8String:
        case ValueType::Binary: {
            const qint64 n = length32("texto");
            // The payload is charged to the decoded budget before it is copied.
            spend(0, n);
            v.bytes = bytes(n, "texto");
            break;
        }
        case ValueType::WString: {
            // The count is in UTF-16 units: a count of 3 needs 6 bytes, and each pair is read
            // little-endian into one QChar.
            const qint64 n = length32("texto", 2);
            spend(0, n * 2);
            const QByteArray raw = bytes(n * 2, "texto");
            v.wide.resize(int(n));
            for (qint64 i = 0; i < n; ++i)
                v.wide[int(i)] = QChar(qFromLittleEndian<quint16>(raw.constData() + 2 * i));
            break;
        }
        case ValueType::Set:
            // Set elements are short strings, ended by an empty one.
            for (;;) {
                QByteArray e = shortString("elemento de conjunto");
                if (e.isEmpty())
                    break;
                spend(1, qint64(sizeof(QByteArray)) + e.size());
                v.set.push_back(std::move(e));
            }
            break;
        case ValueType::List:
            for (;;) {
                need(1, "lista");
                // List elements are values one level deeper, read until a zero byte; a nested list
                // or collection goes deeper still.
                if (m_d[int(m_pos)] == 0) {
                    ++m_pos;
                    break;
                }
                v.list.push_back(readValue(d + 1));
            }
            break;
        case ValueType::Collection:
            for (;;) {
                need(1, "coleção");
                const quint8 next = quint8(m_d[int(m_pos)]);
                if (next == 0) {
                    ++m_pos;
                    break;
                }
                // The item is a level of its own, checked even when it holds
                // no property that would check it.
                depth(d + 1);
                spend(1, qint64(sizeof(Value::Item)));
                Value::Item item;
                // An item may begin with an integer order value. If the next byte is already the
                // List marker, the item has no order. The bytes Int8, 5, List, properties, 0 give
                // an item ordered 5.
                if (next != quint8(ValueType::List))
                    item.order.push_back(readIntegerValue("ordem do item"));
                if (byte("item de coleção") != quint8(ValueType::List)) {
                    // m_pos steps back so the error points at the byte that should have been the
                    // List marker.
                    --m_pos;
                    fail(QStringLiteral("item de coleção sem lista"));
                }
                item.properties = readProperties(d + 1);
                v.items.push_back(std::move(item));
            }
            break;
        }
        return v;
    }

    const QByteArray &m_d;
    const Limits &m_l;
    qint64 m_pos = 0;
    qint64 m_elements = 0;
    qint64 m_decoded = 0;
};

// ---- writer

class Writer
{
public:
    // The bytes written so far; write() seeds it with the signature, and every method appends to
    // it.
    QByteArray out;

    void shortString(const QByteArray &s)
    {
        // Lengths are stored in one byte, so longer text is refused. The message shows at most the
        // first 40 bytes, and the offset is the number of bytes already written.
        if (s.size() > 255)
            throw StreamError(QStringLiteral("Texto curto com mais de 255 bytes: \"%1\"").arg(decodeAnsi(s.left(40))), out.size());
        out += char(s.size());
        out += s;
    }

    template <typename T> void fixed(T v)
    {
        char b[sizeof(T)];
        qToLittleEndian(v, b);
        out.append(b, sizeof(T));
    }

    void component(const Component &c)
    {
        // The flags byte and child positions are written only when flags are nonzero; the reader
        // spots that byte by its high nibble.
        if (c.flags) {
            out += char(c.flags);
            for (const Value &v : c.childPos)
                value(v);
        }
        shortString(c.className);
        shortString(c.name);
        properties(c.properties);
        for (const Component &child : c.children)
            component(child);
        // This zero ends the children; properties() has already ended the property list with a
        // zero of its own.
        out += '\0';
    }

    void properties(const std::vector<Property> &props)
    {
        for (const Property &p : props) {
            if (p.name.isEmpty())
                throw StreamError(QStringLiteral("Propriedade sem nome"), out.size());
            shortString(p.name);
            value(p.value);
        }
        out += '\0';
    }

    void value(const Value &v)
    {
        // The kind byte is the enum value, the same byte the reader casts back to ValueType.
        out += char(v.type);
        switch (v.type) {
        case ValueType::Null:
        case ValueType::False:
        case ValueType::True:
        case ValueType::Nil:
            break;
        case ValueType::Int8: out += char(qint8(v.integer)); break;
        case ValueType::Int16: fixed<qint16>(qint16(v.integer)); break;
        case ValueType::Int32: fixed<qint32>(qint32(v.integer)); break;
        case ValueType::Int64: fixed<qint64>(v.integer); break;
        case ValueType::Extended:
        case ValueType::Single:
        case ValueType::Double:
        case ValueType::Date:
        case ValueType::Currency: {
            // The raw bytes are cut or zero-padded to the kind's size (10, 4 or 8), so the output
            // has exactly the length the reader expects.
            const int n = v.type == ValueType::Extended ? 10 : v.type == ValueType::Single ? 4 : 8;
            QByteArray b = v.bytes.left(n);
            b.append(QByteArray(n - b.size(), '\0'));
            out += b;
            break;
        }
        case ValueType::String:
        case ValueType::Ident: shortString(v.bytes); break;
        case ValueType::LString:
        case ValueType::Utf8String:
        case ValueType::Binary:
            // A 32-bit byte count, then the bytes as they are.
            fixed<qint32>(qint32(v.bytes.size()));
            out += v.bytes;
            break;
        case ValueType::WString:
            // The count is in UTF-16 units, matching the reader's unit of 2.
            fixed<qint32>(qint32(v.wide.size()));
            for (const QChar c : v.wide)
                fixed<quint16>(c.unicode());
            break;
        case ValueType::Set:
            for (const QByteArray &e : v.set)
                shortString(e);
            out += '\0';
            break;
        case ValueType::List:
            for (const Value &e : v.list)
                value(e);
            out += '\0';
            break;
        case ValueType::Collection:
            // Each item writes its order values, if any, then the List marker and its properties;
            // a zero byte ends the collection.
            for (const Value::Item &item : v.items) {
                for (const Value &o : item.order)
                    value(o);
                out += char(ValueType::List);
                properties(item.properties);
            }
            out += '\0';
            break;
        }
    }
};

} // namespace

Component read(const QByteArray &data, const Limits &limits, qint64 *elements)
{
    // The element count is reported whether decoding succeeds or throws, so a rejected state still
    // shows how far it got; the StreamError is rethrown unchanged.
    Reader r(data, limits);
    try {
        Component c = r.readState();
        if (elements)
            *elements = r.elements();
        return c;
    } catch (const StreamError &) {
        if (elements)
            *elements = r.elements();
        throw;
    }
}

QByteArray write(const Component &component)
{
    Writer w;
    // The signature goes first, as readState requires.
    w.out = QByteArray("TPF0");
    w.component(component);
    return w.out;
}

} // namespace stream
