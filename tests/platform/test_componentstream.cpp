/*
 * Tests the reader and writer of a binary component stream: a "TPF0" signature, a length-prefixed
 * class name and component name, tagged property values, then child components, with the property
 * and child lists each ended by a zero byte. Reference states in the fixture folder are decoded
 * and compared with listings parsed from the README beside them, and every state that read accepts
 * must come back from write byte for byte. Hand-built and randomly mutated states check two
 * things: damaged or hostile input raises StreamError with a message fragment and an offset, and
 * the Limits budgets for elements, decoded size and nesting hold exactly.
 */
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

// The path ends with a slash so callers can append bare file names.
QString fixtureDir() { return testenv::sourceRoot() + QStringLiteral("/tests/platform/print-states/"); }

QByteArray fixture(const QString &name)
{
    QFile f(fixtureDir() + name);
    // A fixture that will not open is reported by name, but the test goes on with empty bytes.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// The listing the fixtures' README gives for each state: "name = value" in
// stream order; strings quoted with their backslashes doubled, pictures
// summarised.
QString describeValue(const Value &v)
{
    // Integer kinds of every width print the same way, so the listing does not show width; the
    // byte-for-byte write checks width instead.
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
        // For example, the text a\b appears as 'a\\b' in the listing.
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
        // Traced with the picture built in StatesOfOurWriterReadBackUnchanged: 16 bytes, n = 7 for
        // TBitmap, size read from bytes 8 to 11 is 4, and the last 4 bytes are the picture, so
        // size equals pic.size(). b must hold at least 1 + n + 4 bytes for these reads.
        const int n = quint8(b[0]);
        const QByteArray cls = b.mid(1, n);
        const qint32 size = qFromLittleEndian<qint32>(b.constData() + 1 + n);
        const QByteArray pic = b.mid(1 + n + 4);
        EXPECT_EQ(size, pic.size());
        // Only the first two picture bytes are shown, as hex, so the listing stays short for large
        // pictures.
        return QStringLiteral("{binary %1 bytes: %2, %3 bytes of picture, magic %4}")
            .arg(b.size()).arg(QString::fromLatin1(cls)).arg(size).arg(QString::fromLatin1(pic.left(2).toHex()));
    }
    // Any other kind prints ?, so a listing that expects more detail for such a property cannot
    // match.
    default: return QStringLiteral("?");
    }
}

QStringList describe(const Component &c)
{
    QStringList out;
    // The class name is taken as Latin-1, while the component name goes through decodeAnsi.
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
    // Each match is a "## name.bin" heading directly followed by a fenced block. The lazy .*? with
    // DotMatchesEverythingOption lets a listing span lines yet stop at its first closing fence, so
    // one block never swallows the next.
    static const QRegularExpression re(QStringLiteral("## (\\S+\\.bin)\\n```\\n(.*?)\\n```"),
                                       QRegularExpression::DotMatchesEverythingOption);
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // The pattern needs a bare \n after the heading and around the fences, so a README saved
        // with CRLF endings yields no listings; the count check in the first test then fails.
        out.insert(m.captured(1), m.captured(2).split(QLatin1Char('\n')));
    }
    return out;
}

} // namespace

TEST(ComponentStream, ReferenceStatesDecodeToTheirListingsAndWriteBackByteForByte)
{
    const auto listings = expectedListings();
    // Pinning the count to 5 stops a README edit that breaks the pattern from silently testing
    // fewer states.
    ASSERT_EQ(listings.size(), 5);
    for (auto it = listings.begin(); it != listings.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QByteArray bytes = fixture(it.key());
        const Component c = read(bytes);
        EXPECT_EQ(describe(c), it.value());
        // Decoding alone is not enough: the written bytes must equal the fixture, so details the
        // listing hides, such as integer width and string kind, must survive in the Component.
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
        // Layout: "TPF0", class length 6 and TLabel, name length 1 and X, property name length 1
        // and V, which is 4+1+6+1+1+1+1 = 15 bytes. The value and two zero bytes ending the
        // property and child lists follow.
        const QByteArray state = QByteArray("TPF0\x06TLabel\x01X\x01V", 15) + c.value + QByteArray("\x00\x00", 2);
        Component comp;
        ASSERT_NO_THROW(comp = read(state));
        ASSERT_EQ(comp.properties.size(), 1u);
        // The value's type number is compared with the case's first byte, so each ValueType
        // enumerator must equal its tag byte, for example 0x15 for the double case.
        EXPECT_EQ(int(comp.properties[0].value.type), quint8(c.value[0]));
        // The "int16 that fits int8" case holds the writer to the width it read, not to the
        // smallest width that fits.
        EXPECT_EQ(write(comp), state);
    }
    // What the values mean.
    auto one = [](const QByteArray &v) {
        return read(QByteArray("TPF0\x06TLabel\x01X\x01V", 15) + v + QByteArray("\x00\x00", 2)).properties[0].value;
    };
    // 0xff as Int8 sign-extends to -1, and the Int32 bytes 78 56 34 12 are little-endian, giving
    // 0x12345678.
    EXPECT_EQ(one(QByteArray::fromHex("02ff")).toInteger(), -1);
    EXPECT_EQ(one(QByteArray::fromHex("0478563412")).toInteger(), 0x12345678);
    EXPECT_DOUBLE_EQ(one(QByteArray::fromHex("05") + ext).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(one(QByteArray::fromHex("10" "e803000000000000")).toDouble(), 0.1);
    // The single byte 0xE7 comes back as ç. The wide case holds two UTF-16LE units, 0x00E3 and
    // 0x03A9, and the UTF-8 case's length 3 counts bytes, not characters.
    EXPECT_EQ(one(QByteArray("\x06\x03" "a\xE7o", 5)).toText(), QStringLiteral("aço"));
    EXPECT_EQ(one(QByteArray::fromHex("12" "02000000" "e300" "a903")).toText(), QStringLiteral("ãΩ"));
    EXPECT_EQ(one(QByteArray::fromHex("14" "03000000" "c3a361")).toText(), QStringLiteral("ãa"));
}

TEST(ComponentStream, StatesOfOurWriterReadBackUnchanged)
{
    Component c;
    c.className = "TImage";
    c.name = "Figura3";
    // Values are built with the fromX helpers, so the stream kind is left for write to choose; the
    // kinds table below checks that choice.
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

    // The single child has only a class name, so it is written with an empty name and no
    // properties.
    const QByteArray bytes = write(c);
    const Component back = read(bytes);
    EXPECT_EQ(back.className, c.className);
    EXPECT_EQ(back.name, c.name);
    EXPECT_EQ(back.properties, c.properties);
    ASSERT_EQ(back.children.size(), 1u);
    // Writing the read-back state again must give the same bytes, so write is stable across a full
    // round trip.
    EXPECT_EQ(write(back), bytes);

    // The writer picks the kinds the platform's writer picks.
    struct Kind { const char *name; ValueType type; };
    // Width follows the range: 3 fits Int8, -200 needs Int16, and 70000 needs Int32. Caption's
    // characters all have single-byte forms (the Cp1252 tests map € and –), so it stays String. Ω
    // has no single-byte form, so Wide becomes WString. 300 characters exceed a one-byte length,
    // so Long becomes LString.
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
    // Each damaged case changes one thing in a known-good state, so only the named fault can fire.
    const QByteArray good = fixture(QStringLiteral("texto0.bin"));
    // This is the 13-byte header with an empty name, then 40 list tags with nothing after them;
    // the test expects nesting to be refused before the missing data is.
    QByteArray deep("TPF0\x06TLabel\x00\x01V", 13);
    for (int i = 0; i < 40; ++i)
        deep += '\x01';
    struct Case { const char *name; QByteArray data; const char *message; };
    // In the negative-length case, binary tag 0x0a reads ff ff ff ff as a signed 32-bit length,
    // -1. In the past-the-end case, long-string tag 0x0c claims 0x10000000 bytes with only four
    // left.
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
            // Messages are matched by fragment, so the rest of the wording may change. The offset
            // must point inside the data or just past its end.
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
    // QDir sorts entries by name by default, so with the fixed seed the same index picks the same
    // fixture on every run.
    for (const QString &n : QDir(fixtureDir()).entryList({QStringLiteral("*.bin")}))
        seeds.push_back(fixture(n));
    ASSERT_EQ(seeds.size(), 5u);
    // A fixed seed makes each round reproducible; a failing round is reported by number.
    std::mt19937 rng(20260412);
    // Besides bit-pattern edges, 0x0a, 0x0c, 0x0e and 0x12 are the tags of binary, long string,
    // collection and wide string, the kinds that read a length or open nested content.
    const char boundary[] = {'\x00', '\x01', '\x7f', '\x80', '\xff', '\x0a', '\x0c', '\x0e', '\x12'};
    int accepted = 0, refused = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray d = seeds[rng() % seeds.size()];
        const int edits = 1 + rng() % 4;
        // A truncation at 0 empties the data, and the isEmpty check stops further edits, since
        // rng() % d.size() would then divide by zero.
        for (int e = 0; e < edits && !d.isEmpty(); ++e) {
            const int at = int(rng() % d.size());
            switch (rng() % 5) {
            case 0: d[at] = char(d[at] ^ (1 << (rng() % 8))); break;
            case 1: d[at] = boundary[rng() % sizeof(boundary)]; break;
            case 2: d.truncate(at); break;
            case 3: d.insert(at, char(rng() % 256)); break;
            case 4: {
                // A third of the forged lengths are 0x7fffffff, the largest qint32, and the rest
                // are random. Bytes are laid out little-endian and clipped at the end of the data.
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
            // Whatever read accepts must write back unchanged, even a state no fixture resembles;
            // ASSERT ends the test at the first failing round.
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

namespace {

// A state of one TLabel whose single property V holds `value`.
QByteArray withValue(const QByteArray &value)
{
    // These are the same header bytes as in the value-kind test but with an empty component name
    // (length 0), so 14 bytes, then the value and the two end markers.
    return QByteArray("TPF0\x06TLabel\x00\x01V", 14) + value + QByteArray("\x00\x00", 2);
}

QByteArray repeated(const QByteArray &piece, int times)
{
    QByteArray out;
    // Reserving size times count avoids repeated growth when the million-piece inputs below are
    // built.
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

TEST(ComponentStream, HostileStatesAreRefusedWithinTheBudget)
{
    // Every path that nests, every count that grows, every length that lies.
    // Each is refused with a StreamError, having decoded no more elements than
    // the budget allows: no stack overflow, no gigabytes.
    const Limits limits;
    // Each 9-byte record is a class, an empty name and the zero ending its properties, with no
    // zero ending its children. The next record is therefore read as a child of the one before,
    // 5000 levels deep.
    QByteArray children("TPF0", 4);
    for (int i = 0; i < 5000; ++i)
        children += QByteArray("\x06TLabel\x00\x00", 9);
    // In the size case the binary tag claims 0x01000001 bytes, little-endian, and that many bytes
    // really follow, so only the size limit can refuse it. In the wide-string case the claimed
    // 0x7fffffff characters, doubled into bytes, exceed 32 bits.
    struct Case { const char *name; QByteArray data; const char *message; };
    // The nesting inputs are tens of thousands of bytes, far past the depth limit, so refusal must
    // come from the depth check rather than the end of data. The million-element cases are valid
    // piece by piece and need the element budget to stop them.
    const Case cases[] = {
        // The item order of a collection: one more collection per byte.
        {"collections as item orders", withValue(QByteArray(60000, '\x0e')), "ordem do item não é um inteiro"},
        {"a set as an item order", withValue(QByteArray("\x0e\x0b\x01s\x00", 5)), "ordem do item não é um inteiro"},
        {"collections as child positions", QByteArray("TPF0\xf2", 5) + QByteArray(60000, '\x0e'), "posição do filho não é um inteiro"},
        {"lists in lists", withValue(QByteArray(60000, '\x01')), "aninhamento"},
        {"collections in collections", withValue(repeated(QByteArray("\x0e\x01\x01V", 4), 20000)), "aninhamento"},
        {"children in children", children, "aninhamento"},
        {"a list of a million integers", withValue("\x01" + repeated(QByteArray("\x02\x00", 2), 1000000) + QByteArray(1, '\0')), "elementos"},
        {"a list of nulls", withValue("\x01" + QByteArray(3000000, '\x0d') + QByteArray(1, '\0')), "elementos"},
        {"a set of a million elements", withValue("\x0b" + repeated(QByteArray("\x01s", 2), 1000000) + QByteArray(1, '\0')), "elementos"},
        {"a collection of a million items", withValue("\x0e" + repeated(QByteArray("\x01\x00", 2), 1000000) + QByteArray(1, '\0')), "elementos"},
        {"a million properties", QByteArray("TPF0\x06TLabel\x00", 12) + repeated(QByteArray("\x01V\x08", 3), 1000000) + QByteArray("\x00\x00", 2), "elementos"},
        {"long string past the end", withValue(QByteArray::fromHex("0cffffff7f") + "abc"), "além do fim"},
        {"binary past the end", withValue(QByteArray::fromHex("0a00000010") + "abc"), "além do fim"},
        {"utf8 string past the end", withValue(QByteArray::fromHex("1400000001")), "além do fim"},
        {"wide string whose bytes overflow", withValue(QByteArray::fromHex("12ffffff7f") + "abcd"), "além do fim"},
        {"short string past the end", withValue(QByteArray::fromHex("06ff") + "abc"), "além do fim"},
        {"collection cut", withValue(QByteArray::fromHex("0e0101")), "além do fim"},
        {"bigger than a state may be", withValue(QByteArray::fromHex("0a01000001") + QByteArray(0x01000001, 'x')), "maior que o permitido"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at -1 lets the checks below prove that read stored a count even when it threw.
        qint64 elements = -1;
        try {
            read(c.data, limits, &elements);
            ADD_FAILURE() << "accepted";
        } catch (const StreamError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        EXPECT_GE(elements, 0);
        // The element that breaks the budget is counted before the refusal, so the count may reach
        // maxElements + 1 but no higher.
        EXPECT_LE(elements, limits.maxElements + 1);
    }
}

TEST(ComponentStream, TheBudgetsOfElementsAndDecodedSizeHoldExactly)
{
    // A list of n integers: the component, its property, the list and n
    // values.
    auto list = [](int n) { return withValue("\x01" + repeated(QByteArray("\x02\x07", 2), n) + QByteArray(1, '\0')); };
    qint64 elements = 0;
    ASSERT_NO_THROW(read(list(10), Limits(), &elements));
    EXPECT_EQ(elements, 13);
    Limits tight;
    tight.maxElements = 13;
    EXPECT_NO_THROW(read(list(10), tight));
    // list(10) needs exactly 13 elements and passes, while list(11) needs 14, one over, so the
    // limit is inclusive.
    EXPECT_THROW(read(list(11), tight), StreamError);

    // The decoded size counts what the tree holds, payloads included.
    auto binary = [](int n) {
        // The length is written as a little-endian qint32 after the 0x0a tag, and n bytes of 'p'
        // follow.
        QByteArray len(4, '\0');
        qToLittleEndian(qint32(n), len.data());
        return withValue("\x0a" + len + QByteArray(n, 'p'));
    };
    Limits small;
    small.maxDecoded = 4096;
    // With maxDecoded 4096, a 1000-byte payload fits and an 8000-byte one does not; that refusal
    // carries the fragment checked below.
    EXPECT_NO_THROW(read(binary(1000), small));
    try {
        read(binary(8000), small);
        ADD_FAILURE() << "accepted";
    } catch (const StreamError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("depois de lido"))) << e.what();
    }
    // A wide string costs two bytes a character.
    Limits wide;
    // The budget is 5096. The 3000-character wide string costs 6000 decoded bytes and is refused,
    // though 3000 alone would fit, so each character must count as two bytes.
    wide.maxDecoded = 1000 + 4 * 1024;
    QByteArray w = QByteArray::fromHex("12") + QByteArray(4, '\0');
    // The character count sits right after the 0x12 tag, and the 6000 'a' bytes supply exactly
    // 3000 UTF-16 units.
    qToLittleEndian(qint32(3000), w.data() + 1);
    EXPECT_THROW(read(withValue(w + QByteArray(6000, 'a')), wide), StreamError);
}

TEST(ComponentStream, TheNestingBudgetHoldsExactlyForEveryItemOfACollection)
{
    // A collection at `depth` (inside depth lists) holding one item, with or
    // without a property: the item is one level deeper than its collection,
    // whether or not it has anything inside.
    auto nested = [](int depth, bool property) {
        // An item is 0x01, its properties and a closing zero; with a property, it holds V as Int8
        // 7.
        const QByteArray item = property ? QByteArray("\x01\x01V\x02\x07\x00", 6) : QByteArray("\x01\x00", 2);
        // depth list tags open, then come the collection, its item, the collection's closing zero,
        // and depth zeros closing the lists.
        return withValue(QByteArray(depth, '\x01') + "\x0e" + item + QByteArray(1, '\0') + QByteArray(depth, '\0'));
    };
    const Limits limits;
    // The cases assume the default depth of 16. Depth 15 puts the item at the limit and is
    // accepted, while depth 16 puts it one level past and is refused whether or not the item has a
    // property.
    ASSERT_EQ(limits.maxDepth, 16);
    struct Case { const char *name; int depth; bool property; bool accepted; };
    const Case cases[] = {
        {"empty item at the last level", 15, false, true},
        {"item with a property at the last level", 15, true, true},
        {"item with a property one level deeper", 16, true, false},
        {"empty item one level deeper", 16, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.accepted) {
            EXPECT_NO_THROW(read(nested(c.depth, c.property), limits));
            continue;
        }
        try {
            read(nested(c.depth, c.property), limits);
            ADD_FAILURE() << "accepted";
        } catch (const StreamError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("aninhamento acima de 16"))) << e.message().toStdString();
        }
    }
}

TEST(ComponentStream, ErrorTextsKeepTheirAccents)
{
    // The texts reach the user's error box: "coleção", never "coleÃ§Ã£o".
    struct Case { const char *name; QByteArray data; const char *message; };
    const Case cases[] = {
        {"collection cut", QByteArray("TPF0\x06TLabel\x00\x01V\x0e", 15), "coleção além do fim dos dados"},
        {"child position", QByteArray("TPF0\xf2\x06", 6), "posição do filho não é um inteiro"},
        {"number cut", withValue(QByteArray::fromHex("0500")), "número além do fim dos dados"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            read(c.data);
            ADD_FAILURE() << "accepted";
        } catch (const StreamError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.what();
            // Ã appears when UTF-8 text is decoded as Latin-1, so its absence shows the accented
            // messages were decoded as UTF-8.
            EXPECT_FALSE(e.message().contains(QStringLiteral("Ã"))) << e.what();
        }
    }
}

TEST(ComponentStream, StructurallyMutatedStatesNeverCrashNorExceedTheBudget)
{
    // Mutations that change the shape, not only bytes: runs of value tags
    // inserted anywhere (nesting and counts), subtrees repeated, pieces of one
    // state spliced into another. A bounded number of rounds with a fixed
    // seed; the sanitizers of the test build catch what a crash would hide.
    std::vector<QByteArray> seeds;
    for (const QString &n : QDir(fixtureDir()).entryList({QStringLiteral("*.bin")}))
        seeds.push_back(fixture(n));
    ASSERT_EQ(seeds.size(), 5u);
    // Nested values of every kind, so repeats and splices have depth to copy.
    seeds.push_back(withValue(QByteArray::fromHex("01" "0e" "01" "0156" "01" "0205" "00" "00" "00" "0b0161" "00" "00")));
    std::mt19937 rng(20261213);
    // The tags mix openers (list, collection, set), scalars (int8, nil, string, wide string) and
    // the zero terminator, so inserted runs build deep nesting or long counts.
    const char tags[] = {'\x01', '\x0e', '\x0b', '\x02', '\x0d', '\x00', '\x06', '\x12'};
    Limits limits;
    // A budget of 20000 is below the longest inserted run of up to 40000 tags, so long runs must
    // hit the element or depth budget.
    limits.maxElements = 20000;
    int accepted = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray d = seeds[rng() % seeds.size()];
        const int edits = 1 + rng() % 3;
        for (int e = 0; e < edits && !d.isEmpty(); ++e) {
            const int at = int(rng() % d.size());
            switch (rng() % 4) {
            case 0: {  // a run of one tag, or of a tag pair
                QByteArray piece(1, tags[rng() % sizeof(tags)]);
                if (rng() % 2)
                    piece += tags[rng() % sizeof(tags)];
                d.insert(at, repeated(piece, 1 + int(rng() % 40000)));
                break;
            }
            case 1: {  // a subtree (any slice) repeated in place
                // at is below d.size(), so at least one byte remains. The slice is 1 to 64 bytes,
                // and up to 2000 copies of it go right after it.
                const int len = 1 + int(rng() % std::min<int>(64, d.size() - at));
                d.insert(at + len, repeated(d.mid(at, len), 1 + int(rng() % 2000)));
                break;
            }
            case 2: {  // a slice of another state spliced in
                const QByteArray &o = seeds[rng() % seeds.size()];
                const int from = int(rng() % o.size());
                // The spliced slice runs from 1 byte up to the rest of the chosen state.
                d.insert(at, o.mid(from, 1 + int(rng() % (o.size() - from))));
                break;
            }
            case 3: d[at] = char(rng() % 256); break;
            }
        }
        qint64 elements = 0;
        try {
            const Component c = read(d, limits, &elements);
            ++accepted;
            // Whatever read accepts must also write back exactly here, even with the reduced
            // element budget.
            ASSERT_EQ(write(c), d) << "round " << round;
        } catch (const StreamError &) {
            ++refused;
        }
        // The count is checked after refusals too, so a state rejected late must still not have
        // decoded past the budget.
        ASSERT_LE(elements, limits.maxElements + 1) << "round " << round;
    }
    EXPECT_GT(accepted, 20);
    EXPECT_GT(refused, 1000);
}
