#pragma once

class QWidget;

namespace ui {

// Makes each label of the form without a buddy the buddy of the field it
// names: its field in a form layout, or the next cell of its grid or box
// layout. A screen reader then names the field by the label, and Alt with
// the label's marked letter moves to the field; a label without a marked
// letter gets the first letter of its text not yet taken on the form.
// Calling it again changes nothing.
void linkLabels(QWidget *form);

} // namespace ui
