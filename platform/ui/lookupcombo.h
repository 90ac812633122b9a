#pragma once
#include <QComboBox>
#include <QElapsedTimer>
#include <QList>
#include <QVariant>
#include <functional>

namespace db { class Query; }

namespace ui {

// One row a lookup offers: its key, the text it shows, and what tells it
// apart from rows of the same text (drawn beside it in the list).
struct LookupRow
{
    QVariant key;
    QString text;
    QString detail{};
};

// Where a lookup over a register too big to hold (every patient) reads its
// rows as the user types, a screen at a time, instead of from a query.
struct LookupSearch
{
    // A screen of rows, in the lookup's order, from the typed prefix on.
    std::function<QList<LookupRow>(const QString &prefix)> from;
    // A screen that holds the row of that key; empty when that row may not
    // be chosen (gone, or not for this user).
    std::function<QList<LookupRow>(const QVariant &key)> around;
};

// A lookup over the rows of a query: the list shows one field (the display
// field) of every row, the value is another (the key field). Nothing chosen
// is key -1 and an empty text.
//
// The rows are read from the query's row buffer without moving its current
// row. They are read again when the query is reopened (the combo chains
// itself onto the query's afterOpen callback; a callback set on the query
// later replaces that chain, so set the query's own callbacks first or call
// refresh() yourself), and each time the list drops down. The chosen key is
// kept across a refresh while its row is still there.
//
// Typing while the list is closed picks the first row whose display text
// starts with what was typed, ignoring case; a pause of a second starts a new
// prefix. Delete empties the lookup when its list is closed.
//
// With a search (setLookupSearch) instead of a query, the lookup holds only
// a screen of rows: typing reads the screen from the typed prefix on,
// choosing a key reads a screen that holds it, and the list dropping down
// reads the screen again; the same keys choose as above.
class LookupCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit LookupCombo(QWidget *parent = nullptr);

    void setLookupSource(db::Query *query, const QString &keyField, const QString &displayField);
    // Reads the rows through `search` from now on, with no query; the first
    // screen is read now. The list shows each row's detail beside it, and
    // the box's tooltip the chosen row's.
    void setLookupSearch(LookupSearch search);
    bool searches() const { return bool(m_search.from); }
    db::Query *lookupQuery() const { return m_query; }
    QString keyField() const { return m_keyField; }
    QString displayField() const { return m_displayField; }

    // The chosen row's key; QVariant(-1) when nothing is chosen.
    QVariant keyValue() const;
    bool hasValue() const { return currentIndex() >= 0; }
    // Chooses the row with that key; -1, an invalid value or a key not in the
    // list empties the lookup.
    void setKeyValue(const QVariant &key);
    QString displayText() const;
    // Rows shown in the list at once when dropped down.
    void setDropDownCount(int rows) { setMaxVisibleItems(rows); }

    // Reads the rows again, then drops the list down.
    void showPopup() override;
    // A row's name may be as long as its column (a health plan, a
    // procedure): the list shows it whole, while the box asks for no more
    // than a short name's width, so one long row never widens its screen
    // past the window.
    QSize minimumSizeHint() const override;
    bool isDroppedDown() const;
    // Closes the list, taking its highlighted row as the choice.
    void closeUpAccepting();

    // The typed prefix of the type-ahead search (for tests and the keyboard
    // rules).
    QString searchPrefix() const { return m_prefix; }

public slots:
    // Empties the lookup: key -1, empty text.
    void clear();
    // Re-reads the rows from the query (when it is open); with a search, the
    // screen that holds the chosen row (the first screen when none is
    // chosen), keeping the choice while it may still be made.
    void refresh();

signals:
    // The chosen key changed, by the user or by the program.
    void changed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setIndexQuietly(int index);
    int findKey(const QVariant &key) const;
    void typeAhead(const QString &text);
    // The search's rows become the items; the key stays chosen when it is
    // among them.
    void showRows(const QList<LookupRow> &rows, const QVariant &key);
    // Chooses the first row that starts with `prefix` (ignoring case),
    // reading the screen from it with a search; false when none does.
    bool chooseByPrefix(const QString &prefix);

    db::Query *m_query = nullptr;
    LookupSearch m_search;
    QString m_keyField;
    QString m_displayField;
    QVariant m_lastKey = -1;
    bool m_loading = false;
    QString m_prefix;
    QElapsedTimer m_prefixClock;
};

} // namespace ui
