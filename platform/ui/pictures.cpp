#include "platform/ui/pictures.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>

namespace ui {

QPixmap resourcePixmap(const QString &path)
{
    QPixmap pixmap;
    if (QPixmapCache::find(path, &pixmap))
        return pixmap;
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        return pixmap;
    pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(path, pixmap);
    return pixmap;
}

QIcon resourceIcon(const QString &path)
{
    const QPixmap pixmap = resourcePixmap(path);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

} // namespace ui
