#include "icons.h"

#include "kitlog.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>

#include <functional>

namespace {

const QString kResourceFolder = QStringLiteral(":/corvanta/icons/");
const QString kFallback = QStringLiteral("fallback");

struct IconMap {
    QHash<QString, Icons::Glyph> byName;
    QStringList names;  // in file order
    QSet<QString> bundled;
};

QList<int> parseIndexes(QStringView list)
{
    QList<int> indexes;
    for (const QStringView part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int index = part.toInt(&ok);
        if (ok && index >= 0)
            indexes.append(index);
    }
    return indexes;
}

IconMap loadMap()
{
    IconMap map;
    QFile file(kResourceFolder + QStringLiteral("icons.map"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCCritical(lcKit, "icon map missing path=%s", qPrintable(file.fileName()));
        return map;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
        if (fields.size() < 2)
            continue;
        Icons::Glyph glyph;
        glyph.lucide = fields.at(1);
        glyph.known = true;
        if (fields.size() > 2) {
            const QString &style = fields.at(2);
            if (style.startsWith(QLatin1String("fill:"))) {
                glyph.style = Icons::Style::Fill;
                glyph.elements = parseIndexes(QStringView(style).mid(5));
            } else if (style.startsWith(QLatin1String("solid:"))) {
                glyph.style = Icons::Style::Solid;
                glyph.elements = parseIndexes(QStringView(style).mid(6));
            }
        }
        map.bundled.insert(glyph.lucide);
        if (fields.at(0) == kFallback) {
            glyph.known = false;
            map.byName.insert(kFallback, glyph);
            continue;
        }
        map.names.append(fields.at(0));
        map.byName.insert(fields.at(0), glyph);
    }
    return map;
}

const IconMap &iconMap()
{
    static const IconMap map = loadMap();
    return map;
}

// The drawable elements of a Lucide icon, in file order. Lucide writes each as
// one self-closing tag.
QStringList svgElements(const QString &lucide)
{
    QFile file(Icons::resourcePath(lucide));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression element(
        QStringLiteral("<(?:path|circle|rect|line|polyline|polygon|ellipse)\\b[^>]*/>"));
    QStringList elements;
    const QString text = QString::fromUtf8(file.readAll());
    for (auto it = element.globalMatch(text); it.hasNext();)
        elements.append(it.next().captured(0));
    return elements;
}

QByteArray svgDocument(const QStringList &elements, const QString &colour, qreal strokeWidth, const QList<int> &filled,
                       const std::function<bool(int)> &include)
{
    QString svg = QStringLiteral(
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
                      "stroke=\"%1\" stroke-width=\"%2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">")
                      .arg(colour, QString::number(strokeWidth));
    for (int i = 0; i < elements.size(); ++i) {
        if (!include(i))
            continue;
        QString tag = elements.at(i);
        if (filled.contains(i)) {
            const int space = tag.indexOf(QLatin1Char(' '));
            tag.insert(space, QStringLiteral(" fill=\"%1\"").arg(colour));
        }
        svg += tag;
    }
    svg += QStringLiteral("</svg>");
    return svg.toUtf8();
}

void renderSvg(QPainter &painter, const QByteArray &svg, int size)
{
    QSvgRenderer renderer(svg);
    renderer.render(&painter, QRectF(0, 0, size, size));
}

}  // namespace

QString Icons::resourcePath(const QString &lucide)
{
    return kResourceFolder + lucide + QStringLiteral(".svg");
}

QStringList Icons::mappedNames()
{
    return iconMap().names;
}

Icons::Glyph Icons::resolve(const QString &name)
{
    const IconMap &map = iconMap();
    const auto found = map.byName.constFind(name);
    if (found != map.byName.constEnd() && name != kFallback)
        return *found;
    if (map.bundled.contains(name)) {
        Glyph glyph;
        glyph.lucide = name;
        glyph.known = true;
        return glyph;
    }
    static QMutex mutex;
    static QSet<QString> reported;
    {
        const QMutexLocker lock(&mutex);
        if (!reported.contains(name)) {
            reported.insert(name);
            qCWarning(lcKit, "icon unknown name=%s", qPrintable(name));
        }
    }
    return map.byName.value(kFallback, Glyph{QStringLiteral("circle-dashed"), Style::Outline, {}, false});
}

QImage Icons::render(const QString &name, const QColor &colour, int size, qreal strokeWidth)
{
    size = qBound(1, size, 1024);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const Glyph glyph = resolve(name);
    const QStringList elements = svgElements(glyph.lucide);
    if (elements.isEmpty())
        return image;
    const QString opaque = colour.name(QColor::HexRgb);
    const qreal stroke = strokeWidth > 0 ? strokeWidth : 2.0;
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        if (glyph.style == Style::Solid) {
            // The body filled, the rest cut out of it.
            const auto body = [&](int i) { return glyph.elements.contains(i); };
            renderSvg(painter, svgDocument(elements, opaque, stroke, glyph.elements, body), size);
            painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            renderSvg(painter, svgDocument(elements, opaque, stroke, {}, [&](int i) { return !body(i); }), size);
        } else {
            const QList<int> filled = glyph.style == Style::Fill ? glyph.elements : QList<int>{};
            renderSvg(painter, svgDocument(elements, opaque, stroke, filled, [](int) { return true; }), size);
        }
    }
    if (colour.alpha() == 255)
        return image;
    QImage faded(size, size, QImage::Format_ARGB32_Premultiplied);
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(colour.alphaF());
    painter.drawImage(0, 0, image);
    return faded;
}

namespace {

// A kept picture: an icon's name, colour, side in pixels and stroke width.
struct PictureKey {
    QString name;
    QRgb colour;
    int pixels;
    qreal stroke;
    friend bool operator==(const PictureKey &, const PictureKey &) = default;
    friend size_t qHash(const PictureKey &key, size_t seed = 0)
    {
        return qHashMulti(seed, key.name, key.colour, key.pixels, key.stroke);
    }
};

// A few thousand small icons' worth (the cost is in bytes).
constexpr qsizetype kKeptBytes = 4 * 1024 * 1024;

}  // namespace

QImage Icons::picture(const QString &name, const QColor &colour, int size, qreal strokeWidth)
{
    static QMutex mutex;
    static QCache<PictureKey, QImage> kept(kKeptBytes);
    const PictureKey key{name, colour.rgba(), size, strokeWidth};
    const QMutexLocker lock(&mutex);
    if (const QImage *image = kept.object(key))
        return *image;
    const QImage image = render(name, colour, size, strokeWidth);
    kept.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
    return image;
}
