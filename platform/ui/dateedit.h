#pragma once
#include "platform/ui/maskedit.h"
#include <QDate>

class QCalendarWidget;
class QToolButton;
class QFrame;

namespace ui {

// A dd/mm/yyyy date field that may be empty: its text is "  /  /    " when
// nothing is typed. A button at its right opens a calendar; choosing a day
// fills the field.
class DateEdit : public MaskEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    // The typed date; invalid when the field is empty, partly typed or not a
    // real date (31/02/2020).
    QDate date() const;
    // An invalid date empties the field.
    void setDate(const QDate &date);
    bool isEmpty() const { return isEmptyMasked(); }

    // The calendar pop-up.
    void showPopup();
    void hidePopup();
    bool isPopupVisible() const;
    QCalendarWidget *calendar() const { return m_calendar; }
    QToolButton *popupButton() const { return m_button; }

signals:
    void dateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ensurePopup();
    QToolButton *m_button = nullptr;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};

} // namespace ui
