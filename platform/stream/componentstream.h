#pragma once
#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <vector>

// The binary component stream ("TPF0"): one component with its published
// properties and children, as the print models store each object. The tree
// keeps every detail of the bytes (the integer width, the string kind, raw
// floats, flags), so writing a tree that was read gives the same bytes back.
// Stored states are untrusted: the reader checks every length and count and
// throws StreamError with the offset of the fault.
namespace stream {

class StreamError : public std::runtime_error
{
public:
    StreamError(const QString &message, qint64 offset);
    QString message() const { return m_message; }
    qint64 offset() const { return m_offset; }

private:
    QString m_message;
    qint64 m_offset;
};

// The value kinds of the format, with their codes.
enum class ValueType : quint8 {
    Null = 0, List = 1, Int8 = 2, Int16 = 3, Int32 = 4, Extended = 5, String = 6, Ident = 7,
    False = 8, True = 9, Binary = 10, Set = 11, LString = 12, Nil = 13, Collection = 14,
    Single = 15, Currency = 16, Date = 17, WString = 18, Int64 = 19, Utf8String = 20, Double = 21
};

struct Property;

struct Value
{
    ValueType type = ValueType::Null;
    qint64 integer = 0;                   // Int8..Int64; Currency as stored (x 10000)
    QByteArray bytes;                     // String, LString, Ident, Binary, Utf8String; raw
                                          // bytes of Extended, Single, Double, Date, Currency
    QString wide;                         // WString
    std::vector<QByteArray> set;          // Set: element identifiers
    std::vector<Value> list;              // List
    // Collection: items, each optionally prefixed by an integer order value.
    struct Item
    {
        std::vector<Value> order;         // empty or one integer value
        std::vector<Property> properties;
    };
    std::vector<Item> items;

    // Makers choosing the kind the platform's writer chooses.
    static Value fromInteger(qint64 v);   // smallest of Int8/Int16/Int32/Int64
    static Value fromText(const QString &text);  // String/LString in Windows-1252, WString when not representable
    static Value fromIdent(const QByteArray &ident);
    static Value fromBool(bool b);
    static Value fromSet(const std::vector<QByteArray> &idents);
    static Value fromBinary(const QByteArray &data);
    static Value fromDouble(double d);    // Extended

    bool isInteger() const;
    bool isText() const;                  // String, LString, WString, Utf8String
    bool isFloat() const;
    qint64 toInteger() const;             // 0 when not an integer
    QString toText() const;               // Windows-1252 decoded; empty when not text
    double toDouble() const;              // integers and every float kind
    bool operator==(const Value &o) const;
};

struct Property
{
    QByteArray name;                      // "Left", "Font.Name", "Picture.Data"
    Value value;
    bool operator==(const Property &o) const { return name == o.name && value == o.value; }
};

struct Component
{
    quint8 flags = 0;                     // filer flags (inherited, child position, inline); 0: none
    std::vector<Value> childPos;          // the position value when flags say so
    QByteArray className;
    QByteArray name;                      // empty for an unnamed component
    std::vector<Property> properties;
    std::vector<Component> children;

    const Property *find(const QByteArray &name) const;
    const Value *value(const QByteArray &name) const;
    void set(const QByteArray &name, const Value &v);  // replaces or appends
};

// What one state may cost. Bytes alone do not bound it: every element of a
// list, set or collection becomes a decoded value many times its one byte,
// so the elements and the decoded size have budgets of their own.
struct Limits
{
    int maxSize = 16 * 1024 * 1024;       // bytes of one state
    int maxDepth = 16;                    // nesting of lists, collections and children
    qint64 maxElements = 100000;          // components, properties, values, set elements
    qint64 maxDecoded = 32 * 1024 * 1024; // bytes the decoded tree holds, payloads and bookkeeping
};

// Reads a whole state ("TPF0" and one component). Bytes after the component
// are refused: a state is exactly one component. Beyond a budget of `limits`
// the state is refused with a StreamError; `elements`, when given, receives
// how many elements the reader decoded (also when it refused the state).
Component read(const QByteArray &data, const Limits &limits = {}, qint64 *elements = nullptr);
QByteArray write(const Component &component);

// Windows-1252, the encoding of the stream's byte strings.
QString decodeAnsi(const QByteArray &bytes);
QByteArray encodeAnsi(const QString &text, bool *lossless = nullptr);

} // namespace stream
