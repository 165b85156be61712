#include "ui/icons.h"

#include "program/linedescription.h"

#include <QHash>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <map>
#include <memory>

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

// One parsed renderer per picture file, made when the file is first drawn and kept for the
// program's life. Pictures are drawn on the user-interface thread only.
QSvgRenderer& rendererFor(const QString& path)
{
    static std::map<QString, std::unique_ptr<QSvgRenderer>> renderers;
    auto it = renderers.find(path);
    if (it == renderers.end()) {
        initIconResources();
        it = renderers.emplace(path, std::make_unique<QSvgRenderer>(path)).first;
    }
    return *it->second;
}

// The picture drawn straight into a pixmap of the wanted size, so that it stays sharp at every
// scale factor.
QPixmap render(const QString& path, QSize size, qreal dpr = 1.0)
{
    QPixmap pm(size * dpr);
    pm.fill(Qt::transparent);
    QSvgRenderer& renderer = rendererFor(path);
    if (renderer.isValid()) {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p);
    }
    pm.setDevicePixelRatio(dpr);
    return pm;
}

QPixmap render(const QString& path, int size, qreal dpr = 1.0) { return render(path, QSize(size, size), dpr); }

// An icon that draws its picture file at the size asked, when it is asked, and keeps what it
// drew. The pictures are square. A disabled or selected picture is made from the normal one the
// way the style makes it for any pixmap icon.
class PictureEngine : public QIconEngine {
public:
    explicit PictureEngine(QString path) : m_path(std::move(path)) {}

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return QSize(side, side);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixmapAt(actualSize(size, mode, state), mode, state, 1.0);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize side = actualSize(rect.size(), mode, state);
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QRect target(QPoint(0, 0), side);
        target.moveCenter(rect.center());
        painter->drawPixmap(target, pixmapAt(side, mode, state, dpr));
    }
    QIconEngine* clone() const override { return new PictureEngine(*this); }
    QString key() const override { return QStringLiteral("KelvantaPicture"); }
    QString iconName() override { return m_path; }

private:
    QPixmap pixmapAt(QSize size, QIcon::Mode mode, QIcon::State state, qreal dpr)
    {
        if (size.isEmpty())
            return QPixmap();
        const QString key = QStringLiteral("%1x%2@%3/%4").arg(size.width()).arg(size.height()).arg(dpr).arg(int(mode));
        auto it = m_drawn.find(key);
        if (it != m_drawn.end())
            return *it;
        QPixmap pm = render(m_path, size, dpr);
        if (mode != QIcon::Normal) {
            const QIcon plain(pm);
            pm = plain.pixmap(size, dpr, mode, state);
        }
        return *m_drawn.insert(key, pm);
    }

    QString m_path;
    QHash<QString, QPixmap> m_drawn;
};

QIcon pictureIcon(const QString& path) { return QIcon(new PictureEngine(path)); }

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
        it = cache.insert(index, pictureIcon(QStringLiteral(":/icons/") + linePictureName(index)));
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
        it = cache.insert(key, pictureIcon(QStringLiteral(":/icons/%1.svg").arg(key)));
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

QIcon applicationIcon()
{
    static const QIcon icon = pictureIcon(QStringLiteral(":/icons/app.svg"));
    return icon;
}

}  // namespace kelvanta
