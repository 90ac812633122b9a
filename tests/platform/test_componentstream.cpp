#include "platform/stream/componentstream.h"
#include "support/testenv.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>
#include <gtest/gtest.h>
#include <random>

using namespace stream;

namespace {

QString fixtureDir() { return testenv::sourceRoot() + QStringLiteral("/tests/platform/print-states/"); }

QByteArray fixture(const QString &name)
{
    QFile f(fixtureDir() + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// The listing the fixtures' README gives for each state: "name = value" in
// stream order; strings quoted with their backslashes doubled, pictures
// summarised.
QString describeValue(const Value &v)
{
    switch (v.type) {
    case ValueType::Int8:
    case ValueType::Int16:
    case ValueType::Int32:
    case ValueType::Int64: return QString::number(v.integer);
    case ValueType::Ident: return QString::fromLatin1(v.bytes);
    case ValueType::False: return QStringLiteral("False");
    case ValueType::True: return QStringLiteral("True");
    case ValueType::String:
    case ValueType::LString:
    case ValueType::WString:
    case ValueType::Utf8String: {
        QString t = v.toText();
        t.replace(QLatin1String("\\"), QLatin1String("\\\\"));
        return QLatin1Char('\'') + t + QLatin1Char('\'');
    }
    case ValueType::Set: {
        QStringList s;
        for (const QByteArray &e : v.set)
            s << QString::fromLatin1(e);
        return QLatin1Char('[') + s.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    case ValueType::Binary: {
        // Class name, 32-bit size, then the picture file.
        const QByteArray &b = v.bytes;
        const int n = quint8(b[0]);
        const QByteArray cls = b.mid(1, n);
        const qint32 size = qFromLittleEndian<qint32>(b.constData() + 1 + n);
        const QByteArray pic = b.mid(1 + n + 4);
        EXPECT_EQ(size, pic.size());
        return QStringLiteral("{binary %1 bytes: %2, %3 bytes of picture, magic %4}")
            .arg(b.size()).arg(QString::fromLatin1(cls)).arg(size).arg(QString::fromLatin1(pic.left(2).toHex()));
    }
    default: return QStringLiteral("?");
    }
}

QStringList describe(const Component &c)
{
    QStringList out;
    out << QStringLiteral("object %1: %2").arg(QString::fromLatin1(c.className), decodeAnsi(c.name));
    for (const Property &p : c.properties)
        out << QStringLiteral("  %1 = %2").arg(QString::fromLatin1(p.name), describeValue(p.value));
    out << QStringLiteral("end");
    return out;
}

// file name -> listing, from the README kept beside the fixtures.
QMap<QString, QStringList> expectedListings()
{
    QFile f(fixtureDir() + QStringLiteral("README.md"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QMap<QString, QStringList> out;
    static const QRegularExpression re(QStringLiteral("## (\\S+\\.bin)\\n```\\n(.*?)\\n```"),
                                       QRegularExpression::DotMatchesEverythingOption);
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out.insert(m.captured(1), m.captured(2).split(QLatin1Char('\n')));
    }
    return out;
}

} // namespace

TEST(ComponentStream, ReferenceStatesDecodeToTheirListingsAndWriteBackByteForByte)
{
    const auto listings = expectedListings();
    ASSERT_EQ(listings.size(), 5);
    for (auto it = listings.begin(); it != listings.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QByteArray bytes = fixture(it.key());
        const Component c = read(bytes);
        EXPECT_EQ(describe(c), it.value());
        EXPECT_EQ(write(c), bytes);
    }
}

TEST(ComponentStream, EveryValueKindComesBackAsTheSameBytes)
{
    // One property of each kind, hand-assembled; the reader must keep what
    // distinguishes them (integer width, string kind, raw float bytes).
    struct Case { const char *name; QByteArray value; };
    const QByteArray ext = QByteArray::fromHex("00000000000000c0ff3f");  // 1.5
    const Case cases[] = {
        {"null", QByteArray::fromHex("00")},
        {"list", QByteArray::fromHex("01" "0205" "060161" "00")},
        {"int8", QByteArray::fromHex("02ff")},
        {"int16 that fits int8", QByteArray::fromHex("030100")},
        {"int32", QByteArray::fromHex("0478563412")},
        {"extended", QByteArray::fromHex("05") + ext},
        {"string", QByteArray("\x06\x03" "a\xE7o", 5)},
        {"ident", QByteArray("\x07\x05" "clRed", 7)},
        {"false", QByteArray::fromHex("08")},
        {"true", QByteArray::fromHex("09")},
        {"binary with zero bytes", QByteArray::fromHex("0a04000000" "00ff0000")},
        {"set", QByteArray("\x0b\x06" "fsBold" "\x08" "fsItalic" "\x00", 18)},
        {"empty set", QByteArray::fromHex("0b00")},
        {"long string", QByteArray::fromHex("0c03000000") + "abc"},
        {"nil", QByteArray::fromHex("0d")},
        {"collection", QByteArray::fromHex("0e" "01" "04" "4e616d65" "060178" "00" "0203" "01" "00" "00")},
        {"single", QByteArray::fromHex("0f0000c03f")},
        {"currency", QByteArray::fromHex("10" "e803000000000000")},
        {"date", QByteArray::fromHex("11" "000000000000f83f")},
        {"wide string", QByteArray::fromHex("12" "02000000" "e300" "a903")},
        {"int64", QByteArray::fromHex("13" "0100000000000080")},
        {"utf8 string", QByteArray::fromHex("14" "03000000" "c3a361")},
        {"double", QByteArray::fromHex("15" "000000000000f83f")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray state = QByteArray("TPF0\x06TLabel\x01X\x01V", 15) + c.value + QByteArray("\x00\x00", 2);
        Component comp;
        ASSERT_NO_THROW(comp = read(state));
        ASSERT_EQ(comp.properties.size(), 1u);
        EXPECT_EQ(int(comp.properties[0].value.type), quint8(c.value[0]));
        EXPECT_EQ(write(comp), state);
    }
    // What the values mean.
    auto one = [](const QByteArray &v) {
        return read(QByteArray("TPF0\x06TLabel\x01X\x01V", 15) + v + QByteArray("\x00\x00", 2)).properties[0].value;
    };
    EXPECT_EQ(one(QByteArray::fromHex("02ff")).toInteger(), -1);
    EXPECT_EQ(one(QByteArray::fromHex("0478563412")).toInteger(), 0x12345678);
    EXPECT_DOUBLE_EQ(one(QByteArray::fromHex("05") + ext).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(one(QByteArray::fromHex("10" "e803000000000000")).toDouble(), 0.1);
    EXPECT_EQ(one(QByteArray("\x06\x03" "a\xE7o", 5)).toText(), QStringLiteral("aço"));
    EXPECT_EQ(one(QByteArray::fromHex("12" "02000000" "e300" "a903")).toText(), QStringLiteral("ãΩ"));
    EXPECT_EQ(one(QByteArray::fromHex("14" "03000000" "c3a361")).toText(), QStringLiteral("ãa"));
}

TEST(ComponentStream, StatesOfOurWriterReadBackUnchanged)
{
    Component c;
    c.className = "TImage";
    c.name = "Figura3";
    c.set("Tag", Value::fromInteger(3));
    c.set("Left", Value::fromInteger(-200));
    c.set("Width", Value::fromInteger(70000));
    c.set("Hint", Value::fromText(QStringLiteral("FIGURA")));
    c.set("Caption", Value::fromText(QStringLiteral("São Paulo € – ok")));
    c.set("Wide", Value::fromText(QStringLiteral("Ωmega")));
    c.set("Long", Value::fromText(QString(300, QLatin1Char('x'))));
    c.set("Stretch", Value::fromBool(true));
    c.set("Font.Style", Value::fromSet({"fsBold"}));
    c.set("Scale", Value::fromDouble(-2.25));
    QByteArray pic("\x07TBitmap\x04\x00\x00\x00" "BM\x00\x01", 16);
    c.set("Picture.Data", Value::fromBinary(pic));
    Component child;
    child.className = "TLabel";
    c.children.push_back(child);

    const QByteArray bytes = write(c);
    const Component back = read(bytes);
    EXPECT_EQ(back.className, c.className);
    EXPECT_EQ(back.name, c.name);
    EXPECT_EQ(back.properties, c.properties);
    ASSERT_EQ(back.children.size(), 1u);
    EXPECT_EQ(write(back), bytes);

    // The writer picks the kinds the platform's writer picks.
    struct Kind { const char *name; ValueType type; };
    const Kind kinds[] = {{"Tag", ValueType::Int8}, {"Left", ValueType::Int16}, {"Width", ValueType::Int32},
                          {"Caption", ValueType::String}, {"Wide", ValueType::WString}, {"Long", ValueType::LString}};
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(back.value(k.name)->type, k.type);
    }
    EXPECT_EQ(back.value("Caption")->toText(), QStringLiteral("São Paulo € – ok"));
    EXPECT_DOUBLE_EQ(back.value("Scale")->toDouble(), -2.25);
}

TEST(ComponentStream, DamagedStatesAreRefusedWithTheirFault)
{
    const QByteArray good = fixture(QStringLiteral("texto0.bin"));
    QByteArray deep("TPF0\x06TLabel\x00\x01V", 13);
    for (int i = 0; i < 40; ++i)
        deep += '\x01';
    struct Case { const char *name; QByteArray data; const char *message; };
    const Case cases[] = {
        {"empty", QByteArray(), "assinatura"},
        {"other signature", QByteArray("TPF1") + good.mid(4), "TPF0"},
        {"cut in the middle", good.left(good.size() - 10), "além do fim"},
        {"cut before the end markers", good.left(good.size() - 1), "além do fim"},
        {"bytes after the component", good + "x", "após o fim"},
        {"unknown value kind", QByteArray("TPF0\x06TLabel\x00\x01V\x63\x00\x00", 16), "desconhecido"},
        {"negative length", QByteArray("TPF0\x06TLabel\x00\x01V\x0a\xff\xff\xff\xff\x00\x00", 20), "negativo"},
        {"length past the end", QByteArray("TPF0\x06TLabel\x00\x01V\x0c\x00\x00\x00\x10" "ab\x00\x00", 22), "além do fim"},
        {"lists nested too deep", deep, "aninhamento"},
        {"empty class name", QByteArray("TPF0\x00\x00\x00\x00", 8), "classe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            read(c.data);
            ADD_FAILURE() << "accepted";
        } catch (const StreamError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.what();
            EXPECT_GE(e.offset(), 0);
            EXPECT_LE(e.offset(), c.data.size());
        }
    }
}

TEST(ComponentStream, MutatedStatesNeverCrashAndWhatIsReadWritesBackExactly)
{
    // A bounded run with a fixed seed: flips, overwrites with boundary bytes,
    // cuts, insertions and forged 32-bit lengths over every reference state.
    std::vector<QByteArray> seeds;
    for (const QString &n : QDir(fixtureDir()).entryList({QStringLiteral("*.bin")}))
        seeds.push_back(fixture(n));
    ASSERT_EQ(seeds.size(), 5u);
    std::mt19937 rng(20260412);
    const char boundary[] = {'\x00', '\x01', '\x7f', '\x80', '\xff', '\x0a', '\x0c', '\x0e', '\x12'};
    int accepted = 0, refused = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray d = seeds[rng() % seeds.size()];
        const int edits = 1 + rng() % 4;
        for (int e = 0; e < edits && !d.isEmpty(); ++e) {
            const int at = int(rng() % d.size());
            switch (rng() % 5) {
            case 0: d[at] = char(d[at] ^ (1 << (rng() % 8))); break;
            case 1: d[at] = boundary[rng() % sizeof(boundary)]; break;
            case 2: d.truncate(at); break;
            case 3: d.insert(at, char(rng() % 256)); break;
            case 4: {
                const quint32 n = rng() % 3 == 0 ? 0x7fffffffu : rng();
                for (int k = 0; k < 4 && at + k < d.size(); ++k)
                    d[at + k] = char(n >> (8 * k));
                break;
            }
            }
        }
        try {
            const Component c = read(d);
            ++accepted;
            ASSERT_EQ(write(c), d) << "round " << round;
        } catch (const StreamError &) {
            ++refused;
        }
    }
    // Both outcomes occur, so the run exercised the reader's checks and its
    // successful paths alike.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(refused, 1000);
}
