/*
 * Decides whether the application looks dark and supplies the colours that depend on it. Three
 * inputs meet in update(): the chosen appearance, the settings portal's preference and the
 * application palette; it stores the outcome and emits darkChanged() only when that flips. The
 * colour functions take the appearance as an argument and hold no state of the instance, so
 * painted items can call them directly.
 */
#include "palette.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include <array>

namespace {

// color-scheme: 1 prefers dark, 2 prefers light, 0 (or anything else) states no preference.
std::optional<bool> schemeFromPortal(const QVariant &wrapped)
{
    // A value that does not convert to a number counts as no preference, just like 0, and leaves
    // the choice to the window palette.
    bool ok = false;
    const uint scheme = wrapped.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (scheme == 1)
        return true;
    if (scheme == 2)
        return false;
    return std::nullopt;
}

bool windowPaletteIsDark()
{
    // QGuiApplication::palette() needs a GUI application; under a plain QCoreApplication the
    // answer is light.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QColor rgba(int r, int g, int b, double alpha)
{
    return Palette::withAlpha(QColor(r, g, b), alpha);
}

// The fixed colour a tone names; none for a neutral tone.
std::optional<QColor> toneBase(const QString &tone)
{
    if (tone == u"success")
        return Palette::success();
    if (tone == u"danger")
        return Palette::danger();
    if (tone == u"highlight")
        return Palette::highlight();
    if (tone == u"accent")
        return Palette::accent();
    // Matching is exact and case-sensitive, so any other string ends up with the neutral colours.
    return std::nullopt;
}

}  // namespace

Palette *Palette::instance()
{
    // Made on the first call and owned by the application object. That object should exist by
    // then: otherwise the instance has no parent and its event filter is not installed later.
    static Palette *palette = new Palette(QCoreApplication::instance());
    return palette;
}

Palette *Palette::create(QQmlEngine *, QJSEngine *)
{
    Palette *palette = instance();
    // Without this the QML engine would take ownership of the singleton and delete it, though C++
    // code shares the same instance.
    QJSEngine::setObjectOwnership(palette, QJSEngine::CppOwnership);
    return palette;
}

Palette::Palette(QObject *parent) : QObject(parent)
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    m_colorScheme =
        new DesktopSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), this);
    // Connected before the first read, so that its answer cannot be missed. Until one arrives, the
    // update() below settles on the window palette.
    connect(m_colorScheme, &DesktopSetting::valueChanged, this,
            [this](const QVariant &value) { setPortalScheme(schemeFromPortal(value)); });
    readPortal();
    update();
}

void Palette::setAppearance(const QString &appearance)
{
    if (appearance == m_appearance)
        return;
    m_appearance = appearance;
    emit appearanceChanged();
    update();
}

void Palette::update()
{
    bool dark = false;
    if (m_appearance == QLatin1String("dark"))
        dark = true;
    else if (m_appearance == QLatin1String("light"))
        dark = false;
    else
        dark = m_portalDark.value_or(windowPaletteIsDark());
    // Several inputs may change without changing the outcome; this check spares the bindings a
    // needless recolouring.
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged();
}

bool Palette::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of every object in its thread, hence the
    // test of `watched`. The event is not consumed.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

void Palette::readPortal()
{
    m_colorScheme->read();
}

void Palette::setPortalScheme(std::optional<bool> dark)
{
    // Stored even while the appearance is forced, so a return to following the desktop uses the
    // latest preference. An empty value clears an earlier one.
    m_portalDark = dark;
    update();
}

QColor Palette::surface(bool dark)
{
    return dark ? QColor::fromRgbF(0.10f, 0.11f, 0.14f) : QColor::fromRgbF(0.86f, 0.89f, 0.94f);
}

QColor Palette::controlBackground(bool dark)
{
    return dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
}

QColor Palette::separator(bool dark)
{
    return dark ? rgba(255, 255, 255, 0.10) : rgba(0, 0, 0, 0.10);
}

QColor Palette::toneText(const QColor &base, bool dark)
{
    struct Shades {
        QColor base, light, dark;
    };
    // Looked up by exact colour, alpha included: accent() finds its row, while accentTint(), with
    // its alpha of 0.10, comes back unchanged.
    static const std::array<Shades, 5> shades{{
        {accent(), accent(), QColor(138, 180, 248)},
        {highlight(), QColor(170, 10, 105), QColor(244, 143, 199)},
        {success(), QColor(20, 110, 55), QColor(74, 222, 128)},
        {warning(), QColor(133, 84, 0), QColor(250, 204, 21)},
        {danger(), QColor(153, 27, 27), QColor(252, 130, 130)},
    }};
    for (const Shades &shade : shades)
        if (shade.base == base)
            return dark ? shade.dark : shade.light;
    return base;
}

QColor Palette::textPrimary(bool dark)
{
    // Text is white or black at partial opacity, so it takes on some of the background. The three
    // levels fall from 0.85 to 0.68 and 0.56 in the dark, and from 0.85 to 0.70 and 0.65 in the
    // light.
    return dark ? rgba(255, 255, 255, 0.85) : rgba(0, 0, 0, 0.85);
}

QColor Palette::textSecondary(bool dark)
{
    return dark ? rgba(255, 255, 255, 0.68) : rgba(0, 0, 0, 0.70);
}

QColor Palette::textTertiary(bool dark)
{
    return dark ? rgba(255, 255, 255, 0.56) : rgba(0, 0, 0, 0.65);
}

QColor Palette::selectionBackground(bool dark)
{
    return dark ? QColor(70, 70, 70) : QColor(220, 220, 220);
}

QColor Palette::chosenRowDetail(bool dark)
{
    // Small text on the accent's wash: the title's colour in the dark, a
    // deeper shade of it in the light (the accent itself reads barely over
    // 4.5:1 there).
    return dark ? chosenRowText(dark) : accentDeep();
}

QColor Palette::textBackground(bool dark)
{
    return dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
}

QColor Palette::toneColour(const QString &tone, bool dark)
{
    const std::optional<QColor> base = toneBase(tone);
    return base ? toneText(*base, dark) : textSecondary(dark);
}

QColor Palette::toneWash(const QString &tone, bool dark)
{
    // Uses the same lookup as toneColour(), so text and wash always agree on the tone: "danger" in
    // the dark gives (252, 130, 130) on the danger colour at 0.25 alpha.
    const std::optional<QColor> base = toneBase(tone);
    return base ? wash(*base, dark) : selectionBackground(dark);
}
