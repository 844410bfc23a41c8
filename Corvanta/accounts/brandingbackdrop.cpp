#include "brandingbackdrop.h"

#include "palette.h"

#include <QPainter>
#include <QRadialGradient>

namespace {

// A white disc at 5 % opacity softened by a blur of radius 80: full strength
// inside, fading out across the blur's reach at its rim.
void paintGlow(QPainter *painter, QPointF centre, qreal diameter)
{
    constexpr qreal kBlur = 80;
    const qreal reach = diameter / 2 + kBlur;
    QRadialGradient glow(centre, reach);
    const qreal inner = qMax(0.0, (diameter / 2 - kBlur) / reach);
    glow.setColorAt(0, QColor(255, 255, 255, 13));
    glow.setColorAt(inner, QColor(255, 255, 255, 13));
    glow.setColorAt((diameter / 2) / reach, QColor(255, 255, 255, 6));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    painter->setPen(Qt::NoPen);
    painter->setBrush(glow);
    painter->drawEllipse(centre, reach, reach);
}

}  // namespace

BrandingBackdrop::BrandingBackdrop(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void BrandingBackdrop::paint(QPainter *painter)
{
    const qreal w = width();
    const qreal h = height();
    QLinearGradient fill(0, 0, w, h);
    fill.setColorAt(0, Palette::accent());
    fill.setColorAt(1, Palette::accentDeep());
    painter->fillRect(QRectF(0, 0, w, h), fill);

    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipRect(QRectF(0, 0, w, h));
    paintGlow(painter, {w + 40, -40}, 320);
    paintGlow(painter, {-40, h + 40}, 320);
    paintGlow(painter, {w * 0.5, h * 0.5}, 380);
}
