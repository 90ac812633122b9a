/*
 * Finds a page's text items: texts lists them in drawing order, and findText returns the first one
 * whose text matches exactly.
 */
#include "platform/report/pagelist.h"

namespace report {

std::vector<const Item *> Document::texts(int pageIndex) const
{
    std::vector<const Item *> out;
    // An out-of-range index gives an empty list, so findText returns null.
    if (pageIndex < 0 || pageIndex >= pageCount())
        return out;
    for (const Item &i : pages[pageIndex].items)
        if (i.kind == ItemKind::Text)
            out.push_back(&i);
    return out;
}

const Item *Document::findText(int pageIndex, const QString &text) const
{
    for (const Item *i : texts(pageIndex))
        if (i->text == text)
            return i;
    return nullptr;
}

} // namespace report
