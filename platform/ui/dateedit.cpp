/*
 * A masked line edit for dd/MM/yyyy dates, with a tool button laid over its right edge and a
 * calendar pop-up built on first use. Every text change emits dateChanged with the parsed text, so
 * the signal carries an invalid date while the field is empty or partly typed; picking a day
 * writes the text through setDate and closes the pop-up.
 */
#include "platform/ui/dateedit.h"
#include "platform/ui/errorsink.h"
#include <QCalendarWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

DateEdit::DateEdit(QWidget *parent) : MaskEdit(QStringLiteral("!99/99/9999;1; "), parent)
{
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("DateEditButton"));
    m_button->setText(QStringLiteral("..."));
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setAutoRaise(true);
    connect(m_button, &QToolButton::clicked, this, ui::guarded([this] { isPopupVisible() ? hidePopup() : showPopup(); }));
    // Keeps typed text clear of the 18-pixel button that resizeEvent places at the right.
    setTextMargins(0, 0, 20, 0);
    connect(this, &QLineEdit::textChanged, this, ui::guarded([this] { emit dateChanged(date()); }));
}

QDate DateEdit::date() const
{
    const QString t = text();
    if (isEmptyMasked())
        return {};
    return QDate::fromString(t.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

void DateEdit::setDate(const QDate &date)
{
    setText(date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

void DateEdit::ensurePopup()
{
    if (m_popup)
        return;
    // Built once and reused; as a Qt::Popup it closes itself on a click outside it.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(1, 1, 1, 1);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setGridVisible(true);
    layout->addWidget(m_calendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, ui::guarded([this](const QDate &d) {
        setDate(d);
        hidePopup();
    }));
    connect(m_calendar, &QCalendarWidget::activated, this, ui::guarded([this](const QDate &d) {
        setDate(d);
        hidePopup();
    }));
}

void DateEdit::showPopup()
{
    ensurePopup();
    const QDate d = date();
    // An empty or invalid field opens the calendar on today.
    m_calendar->setSelectedDate(d.isValid() ? d : QDate::currentDate());
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_calendar->setFocus();
}

void DateEdit::hidePopup()
{
    if (m_popup)
        m_popup->hide();
}

bool DateEdit::isPopupVisible() const { return m_popup && m_popup->isVisible(); }

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    // Alt+Down opens the calendar, as in a combo box.
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        showPopup();
        return;
    }
    MaskEdit::keyPressEvent(event);
}

void DateEdit::resizeEvent(QResizeEvent *event)
{
    MaskEdit::resizeEvent(event);
    const int w = 18;
    // Inset by 1 pixel on three sides: in a 100 by 24 field the button spans x 81 to 98 and y 1 to
    // 22.
    m_button->setGeometry(width() - w - 1, 1, w, height() - 2);
}

} // namespace ui
