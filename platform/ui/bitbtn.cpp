/*
 * Constructors that only forward the text and parent to QPushButton.
 */
#include "platform/ui/bitbtn.h"

namespace ui {

BitBtn::BitBtn(QWidget *parent) : QPushButton(parent) {}

BitBtn::BitBtn(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

} // namespace ui
