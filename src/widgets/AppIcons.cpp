/*
 * Draws SVG resources into pixmaps and icons. Both helpers that open a resource, render and
 * defaultSize, call ensureResources first, since the files cannot be found before they are
 * registered. A missing resource leads to a null pixmap, or to an icon with no pictures in it.
 */
#include "widgets/AppIcons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

// Resources compiled into a static library are registered only when asked for by name, and the
// macro has to be used outside any namespace.
static void initQuillonResources()
{
    Q_INIT_RESOURCE(quillon);
}

namespace quillon {

namespace {

void ensureResources()
{
    // The initialiser of a static local runs once, even if several threads arrive together.
    static const bool done = [] {
        initQuillonResources();
        return true;
    }();
    (void)done;
}

QSize defaultSize(const QString& name)
{
    ensureResources();
    QSvgRenderer renderer(QStringLiteral(":/icons/") + name);
    return renderer.isValid() ? renderer.defaultSize() : QSize();
}

} // namespace

QPixmap AppIcons::render(const QString& name, QSize size)
{
    ensureResources();
    QSvgRenderer renderer(QStringLiteral(":/icons/") + name);
    if (!renderer.isValid() || size.isEmpty())
        return QPixmap();
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixmap is made in physical pixels: 67 x 20 at a ratio of 2 becomes 134 x 40. Once the
    // ratio is set, the painter works in the 67 x 20 logical units.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QIcon AppIcons::icon(const QString& name)
{
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QPixmap pixmap = render(name, QSize(side, side));
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon AppIcons::windowIcon()
{
    return icon(QStringLiteral("quillon.svg"));
}

QPixmap AppIcons::defaultProfilePicture()
{
    return render(QStringLiteral("profile-default.svg"), QSize(kProfilePictureSize, kProfilePictureSize));
}

QPixmap AppIcons::makerLogo()
{
    const QString name = QStringLiteral("maker-logo.svg");
    // For a missing resource defaultSize gives an invalid size, which render answers with a null
    // pixmap.
    return render(name, defaultSize(name));
}

QPixmap AppIcons::programLogo()
{
    const QString name = QStringLiteral("program-logo.svg");
    return render(name, defaultSize(name));
}

} // namespace quillon
