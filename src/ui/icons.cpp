#include "ui/icons.h"

#include "program/linedescription.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

static void initIconResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)done;
}

namespace kelvanta {

namespace {

// SVG rendered straight to a pixmap of the wanted size, so that pictures stay sharp at every
// scale factor.
QPixmap render(const QString& path, int size, qreal dpr = 1.0)
{
    initIconResources();
    QPixmap pm(QSize(size, size) * dpr);
    pm.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    if (renderer.isValid()) {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p);
    }
    pm.setDevicePixelRatio(dpr);
    return pm;
}

QIcon iconFrom(const QString& path)
{
    QIcon icon;
    for (int size : {16, 20, 24, 32, 48, 64})
        icon.addPixmap(render(path, size));
    return icon;
}

}  // namespace

QString linePictureName(int index)
{
    if (index < 1 || index > LinePictureCount)
        index = 17;
    QString name = lineIconName(index);
    name.replace(QLatin1Char('&'), QLatin1Char('_'));
    return QStringLiteral("line-%1.svg").arg(name);
}

QIcon linePicture(int index)
{
    static QHash<int, QIcon> cache;
    if (index < 1 || index > LinePictureCount)
        index = 17;
    auto it = cache.find(index);
    if (it == cache.end())
        it = cache.insert(index, iconFrom(QStringLiteral(":/icons/") + linePictureName(index)));
    return *it;
}

QPixmap linePixmap(int index, int size)
{
    return render(QStringLiteral(":/icons/") + linePictureName(index), size);
}

QIcon toolbarPicture(const QString& key)
{
    static QHash<QString, QIcon> cache;
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, iconFrom(QStringLiteral(":/icons/%1.svg").arg(key)));
    return *it;
}

QPixmap statusPixmap(int index, int size)
{
    switch (index) {
    case 2:
        return render(QStringLiteral(":/icons/status-info.svg"), size);
    case 3:
        return render(QStringLiteral(":/icons/status-exclamation.svg"), size);
    case 4:
        return render(QStringLiteral(":/icons/status-error.svg"), size);
    default:
        break;
    }
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

QIcon applicationIcon() { return iconFrom(QStringLiteral(":/icons/app.svg")); }

}  // namespace kelvanta
