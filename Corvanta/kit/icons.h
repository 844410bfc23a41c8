#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// The application's icons: every symbol name the screens use maps to one
// bundled Lucide icon (icons/icons.map). Lucide names that are bundled can be
// used as they are. A name nobody mapped draws a neutral placeholder and logs
// once, so a screen never shows an empty square.
//
// QML draws icons with the `Icon` item.
class Icons {
public:
    enum class Style { Outline, Fill, Solid };
    struct Glyph {
        QString lucide;  // the bundled Lucide icon drawn
        Style style = Style::Outline;
        QList<int> elements;  // the elements filled (Fill) or kept as the body (Solid)
        bool known = false;   // false: the placeholder for an unknown name
    };

    static Glyph resolve(const QString &name);
    static QStringList mappedNames();
    static QString resourcePath(const QString &lucide);  // ":/…/<lucide>.svg"

    // Draws the icon in `colour` (its alpha included) on a transparent square of
    // `size` pixels. `strokeWidth` is in the icon's 24-unit grid; 0 keeps Lucide's 2.
    static QImage render(const QString &name, const QColor &colour, int size, qreal strokeWidth = 0);

    // render(), drawn once for each name, colour, size and stroke width and kept
    // (a few megabytes' worth, the least recently used let go first).
    static QImage picture(const QString &name, const QColor &colour, int size, qreal strokeWidth = 0);

    static bool contains(const QString &name) { return resolve(name).known; }
};
