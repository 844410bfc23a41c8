#pragma once

#include "desktopsetting.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <optional>

// The application's shared colours. Brand and status colours and their tints
// look the same in both appearances; surfaces, washes and text follow `dark`.
//
// `dark` is decided by `appearance`: "light" and "dark" force it, anything else
// follows the desktop: the colour scheme of the settings portal
// (org.freedesktop.appearance color-scheme) when it answers with a preference,
// else the lightness of the application palette's window colour.
//
// One instance per process (`Palette::instance()`). QML sees it as the
// singleton `Theme` of Corvanta.Kit (`Theme.accent`, `Theme.dark`): QtQuick has
// a `Palette` type of its own, and the engine and qmllint disagree on which of
// the two a plain `Palette` means. Adaptive colours notify through
// `darkChanged`, so QML bindings recolour when the appearance changes.
class Palette : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON

    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

    // Brand and status colours and their tints: fixed.
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor accentDeep READ accentDeep CONSTANT)
    Q_PROPERTY(QColor accentTint READ accentTint CONSTANT)
    Q_PROPERTY(QColor highlight READ highlight CONSTANT)
    Q_PROPERTY(QColor success READ success CONSTANT)
    Q_PROPERTY(QColor successTint READ successTint CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor warningTint READ warningTint CONSTANT)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
    Q_PROPERTY(QColor dangerTint READ dangerTint CONSTANT)

    // Adaptive colours.
    Q_PROPERTY(QColor surface READ surface NOTIFY darkChanged)
    Q_PROPERTY(QColor accentWash READ accentWash NOTIFY darkChanged)
    Q_PROPERTY(QColor highlightWash READ highlightWash NOTIFY darkChanged)
    Q_PROPERTY(QColor successWash READ successWash NOTIFY darkChanged)
    Q_PROPERTY(QColor warningWash READ warningWash NOTIFY darkChanged)
    Q_PROPERTY(QColor dangerWash READ dangerWash NOTIFY darkChanged)

    // A tone's colour for text (and icons) on the tone's wash or on a panel:
    // the brand colour itself where it reads at 4.5:1, else a deeper shade in
    // light and a paler one in dark.
    Q_PROPERTY(QColor accentText READ accentText NOTIFY darkChanged)
    Q_PROPERTY(QColor highlightText READ highlightText NOTIFY darkChanged)
    Q_PROPERTY(QColor successText READ successText NOTIFY darkChanged)
    Q_PROPERTY(QColor warningText READ warningText NOTIFY darkChanged)
    Q_PROPERTY(QColor dangerText READ dangerText NOTIFY darkChanged)

    // Stand-ins for the desktop's own control, separator, label and selection colours.
    Q_PROPERTY(QColor controlBackground READ controlBackground NOTIFY darkChanged)
    Q_PROPERTY(QColor separator READ separator NOTIFY darkChanged)
    Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY darkChanged)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY darkChanged)
    Q_PROPERTY(QColor textTertiary READ textTertiary NOTIFY darkChanged)
    Q_PROPERTY(QColor selectionBackground READ selectionBackground NOTIFY darkChanged)
    // The chosen row of the sidebar, on the accent's wash: its title, and its
    // detail (the time since its last message).
    Q_PROPERTY(QColor chosenRowText READ chosenRowText NOTIFY darkChanged)
    Q_PROPERTY(QColor chosenRowDetail READ chosenRowDetail NOTIFY darkChanged)
    // Behind text views: code blocks and the answer card.
    Q_PROPERTY(QColor textBackground READ textBackground NOTIFY darkChanged)

    // Marks and fills that screens share.
    // Text and symbols drawn on the accent or the brand panel.
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    // Find's marks: every match, and the current one.
    Q_PROPERTY(QColor findMark READ findMark CONSTANT)
    Q_PROPERTY(QColor findMarkCurrent READ findMarkCurrent CONSTANT)
    // A card's inset box on glass; a field's fill; a quiet box inside a card.
    Q_PROPERTY(QColor glass READ glass NOTIFY darkChanged)
    Q_PROPERTY(QColor fieldFill READ fieldFill NOTIFY darkChanged)
    Q_PROPERTY(QColor insetFill READ insetFill NOTIFY darkChanged)

    // Fills and outlines mixed from the colours above, named for what they are for.
    // On the window's glass: the menu bar and the sidebar's search button at rest;
    // the settings window's list of sections; a group of settings rows; a card
    // (the user's card, the release notes, a small button at rest); the sign-in card.
    Q_PROPERTY(QColor glassControl READ glassControl NOTIFY darkChanged)
    Q_PROPERTY(QColor sectionListFill READ sectionListFill NOTIFY darkChanged)
    Q_PROPERTY(QColor formFill READ formFill NOTIFY darkChanged)
    Q_PROPERTY(QColor cardFill READ cardFill NOTIFY darkChanged)
    Q_PROPERTY(QColor signInCardFill READ signInCardFill NOTIFY darkChanged)
    // The main window's side panes, and the fade of the sidebar's list under the user's card.
    Q_PROPERTY(QColor paneFill READ paneFill NOTIFY darkChanged)
    Q_PROPERTY(QColor footerFade READ footerFade NOTIFY darkChanged)
    // A row or toolbar button under the pointer, and one held down.
    Q_PROPERTY(QColor hoverFill READ hoverFill NOTIFY darkChanged)
    Q_PROPERTY(QColor pressFill READ pressFill NOTIFY darkChanged)
    // The composer's field.
    Q_PROPERTY(QColor composerFill READ composerFill NOTIFY darkChanged)
    // On the brand panel: a subtitle, a benefit's description, a caption, a symbol's tile.
    Q_PROPERTY(QColor onAccentSubtitle READ onAccentSubtitle CONSTANT)
    Q_PROPERTY(QColor onAccentDetail READ onAccentDetail CONSTANT)
    Q_PROPERTY(QColor onAccentCaption READ onAccentCaption CONSTANT)
    Q_PROPERTY(QColor onAccentTile READ onAccentTile CONSTANT)
    // The accent over a hovered card, a hovered row, a pressed row; the outline
    // of a card that is working or hovered, and of the composer while it has the focus.
    Q_PROPERTY(QColor accentHint READ accentHint CONSTANT)
    Q_PROPERTY(QColor accentHover READ accentHover CONSTANT)
    Q_PROPERTY(QColor accentPressed READ accentPressed CONSTANT)
    Q_PROPERTY(QColor accentBorder READ accentBorder CONSTANT)
    Q_PROPERTY(QColor accentFocusBorder READ accentFocusBorder CONSTANT)
    // The outline of a tone's wash: the clarifying questions, an error, a sent
    // report, report mode.
    Q_PROPERTY(QColor highlightBorder READ highlightBorder CONSTANT)
    Q_PROPERTY(QColor dangerBorder READ dangerBorder CONSTANT)
    Q_PROPERTY(QColor successBorder READ successBorder CONSTANT)
    Q_PROPERTY(QColor warningBorder READ warningBorder CONSTANT)
    // The highlight's faint row (the report skill), a box inside its wash, a
    // progress bar's track; the band that sweeps over a dictation being
    // transcribed, and the same colour clear at the band's edges.
    Q_PROPERTY(QColor highlightHint READ highlightHint CONSTANT)
    Q_PROPERTY(QColor highlightInset READ highlightInset CONSTANT)
    Q_PROPERTY(QColor highlightTrack READ highlightTrack CONSTANT)
    Q_PROPERTY(QColor highlightBand READ highlightBand CONSTANT)
    Q_PROPERTY(QColor highlightBandEdge READ highlightBandEdge CONSTANT)

    // The type scale in logical pixels, smallest first. Every text size outside the
    // kit comes from here: `font.pixelSize: Theme.fontBody`.
    Q_PROPERTY(int fontMicro READ fontMicro CONSTANT)
    Q_PROPERTY(int fontCaption2 READ fontCaption2 CONSTANT)
    Q_PROPERTY(int fontCaption READ fontCaption CONSTANT)
    Q_PROPERTY(int fontFootnote READ fontFootnote CONSTANT)
    Q_PROPERTY(int fontCallout READ fontCallout CONSTANT)
    Q_PROPERTY(int fontBody READ fontBody CONSTANT)
    Q_PROPERTY(int fontBodyLarge READ fontBodyLarge CONSTANT)
    Q_PROPERTY(int fontSubheadline READ fontSubheadline CONSTANT)
    Q_PROPERTY(int fontHeadline READ fontHeadline CONSTANT)
    Q_PROPERTY(int fontTitle3 READ fontTitle3 CONSTANT)
    Q_PROPERTY(int fontTitle2 READ fontTitle2 CONSTANT)
    Q_PROPERTY(int fontTitle READ fontTitle CONSTANT)
    Q_PROPERTY(int fontLargeTitle READ fontLargeTitle CONSTANT)
    Q_PROPERTY(int fontDisplay READ fontDisplay CONSTANT)

public:
    static Palette *instance();
    static Palette *create(QQmlEngine *, QJSEngine *);  // the QML singleton: the process-wide instance

    // Asks the settings portal for the desktop colour scheme again; done once at
    // start, and changes arrive by signal after that.
    void readPortal();

    QString appearance() const { return m_appearance; }
    void setAppearance(const QString &appearance);
    bool dark() const { return m_dark; }

    // The colours of a pill's tone: "success", "danger", "highlight" and
    // "accent" show the tone's text colour on its wash; any other tone
    // ("neutral") shows secondary text on the selection colour. QML passes `Theme.dark`, so
    // the binding follows the appearance: `Theme.toneColour(tone, Theme.dark)`.
    Q_INVOKABLE static QColor toneColour(const QString &tone, bool dark);
    Q_INVOKABLE static QColor toneWash(const QString &tone, bool dark);

    static QColor accent() { return QColor(0, 74, 173); }
    static QColor accentDeep() { return QColor(0, 51, 128); }
    static QColor accentTint() { return withAlpha(accent(), 0.10); }
    static QColor highlight() { return QColor(194, 8, 119); }
    static QColor success() { return QColor(22, 163, 74); }
    static QColor successTint() { return withAlpha(success(), 0.10); }
    static QColor warning() { return QColor(202, 138, 4); }
    static QColor warningTint() { return withAlpha(warning(), 0.10); }
    static QColor danger() { return QColor(220, 38, 38); }
    static QColor dangerTint() { return withAlpha(danger(), 0.10); }

    QColor surface() const { return surface(m_dark); }
    QColor accentWash() const { return wash(accent(), m_dark); }
    QColor highlightWash() const { return wash(highlight(), m_dark); }
    QColor successWash() const { return wash(success(), m_dark); }
    QColor warningWash() const { return wash(warning(), m_dark); }
    QColor dangerWash() const { return wash(danger(), m_dark); }
    QColor accentText() const { return toneText(accent(), m_dark); }
    QColor highlightText() const { return toneText(highlight(), m_dark); }
    QColor successText() const { return toneText(success(), m_dark); }
    QColor warningText() const { return toneText(warning(), m_dark); }
    QColor dangerText() const { return toneText(danger(), m_dark); }
    QColor controlBackground() const { return controlBackground(m_dark); }
    QColor separator() const { return separator(m_dark); }
    QColor textPrimary() const { return textPrimary(m_dark); }
    QColor textSecondary() const { return textSecondary(m_dark); }
    QColor textTertiary() const { return textTertiary(m_dark); }
    QColor selectionBackground() const { return selectionBackground(m_dark); }
    QColor chosenRowText() const { return chosenRowText(m_dark); }
    QColor chosenRowDetail() const { return chosenRowDetail(m_dark); }
    QColor textBackground() const { return textBackground(m_dark); }
    static QColor onAccent() { return QColor(255, 255, 255); }
    static QColor findMark() { return QColor(0xff, 0xe5, 0x8f); }
    static QColor findMarkCurrent() { return QColor(0xff, 0xb3, 0x3b); }
    QColor glass() const { return m_dark ? withAlpha(onAccent(), 0.05) : withAlpha(onAccent(), 0.6); }
    QColor fieldFill() const { return m_dark ? withAlpha(onAccent(), 0.05) : onAccent(); }
    QColor insetFill() const { return m_dark ? withAlpha(onAccent(), 0.05) : QColor::fromRgbF(0, 0, 0, 0.04f); }

    QColor glassControl() const { return withAlpha(controlBackground(), 0.6); }
    QColor sectionListFill() const { return withAlpha(controlBackground(), 0.45); }
    QColor formFill() const { return withAlpha(controlBackground(), 0.72); }
    QColor cardFill() const { return withAlpha(controlBackground(), 0.8); }
    QColor signInCardFill() const { return withAlpha(controlBackground(), 0.88); }
    QColor paneFill() const { return withAlpha(surface(), 0.35); }
    QColor footerFade() const { return withAlpha(surface(), 0.6); }
    QColor hoverFill() const { return withAlpha(textPrimary(), 0.05); }
    QColor pressFill() const { return withAlpha(textPrimary(), 0.12); }
    QColor composerFill() const { return withAlpha(onAccent(), m_dark ? 0.07 : 0.72); }
    static QColor onAccentSubtitle() { return withAlpha(onAccent(), 0.8); }
    static QColor onAccentDetail() { return withAlpha(onAccent(), 0.7); }
    static QColor onAccentCaption() { return withAlpha(onAccent(), 0.6); }
    static QColor onAccentTile() { return withAlpha(onAccent(), 0.1); }
    static QColor accentHint() { return withAlpha(accent(), 0.04); }
    static QColor accentHover() { return withAlpha(accent(), 0.06); }
    static QColor accentPressed() { return withAlpha(accent(), 0.15); }
    static QColor accentBorder() { return withAlpha(accent(), 0.3); }
    static QColor accentFocusBorder() { return withAlpha(accent(), 0.45); }
    static QColor highlightBorder() { return withAlpha(highlight(), 0.3); }
    static QColor dangerBorder() { return withAlpha(danger(), 0.3); }
    static QColor successBorder() { return withAlpha(success(), 0.3); }
    static QColor warningBorder() { return withAlpha(warning(), 0.3); }
    static QColor highlightHint() { return withAlpha(highlight(), 0.04); }
    static QColor highlightInset() { return withAlpha(highlight(), 0.08); }
    static QColor highlightTrack() { return withAlpha(highlight(), 0.15); }
    static QColor highlightBand() { return withAlpha(highlight(), 0.65); }
    static QColor highlightBandEdge() { return withAlpha(highlight(), 0); }

    static constexpr int fontMicro() { return 8; }
    static constexpr int fontCaption2() { return 9; }
    static constexpr int fontCaption() { return 10; }
    static constexpr int fontFootnote() { return 11; }
    static constexpr int fontCallout() { return 12; }
    static constexpr int fontBody() { return 13; }
    static constexpr int fontBodyLarge() { return 14; }
    static constexpr int fontSubheadline() { return 15; }
    static constexpr int fontHeadline() { return 17; }
    static constexpr int fontTitle3() { return 18; }
    static constexpr int fontTitle2() { return 20; }
    static constexpr int fontTitle() { return 22; }
    static constexpr int fontLargeTitle() { return 28; }
    static constexpr int fontDisplay() { return 36; }

    // The same colours for a given appearance, for painted items and tests.
    static QColor surface(bool dark);
    static QColor wash(const QColor &base, bool dark) { return withAlpha(base, dark ? 0.25 : 0.10); }
    // The text colour of one of the fixed brand and status colours; any other
    // colour is its own. QML passes `Theme.dark`: `Theme.toneText(tint, Theme.dark)`.
    Q_INVOKABLE static QColor toneText(const QColor &base, bool dark);
    static QColor controlBackground(bool dark);
    static QColor separator(bool dark);
    static QColor textPrimary(bool dark);
    static QColor textSecondary(bool dark);
    static QColor textTertiary(bool dark);
    static QColor selectionBackground(bool dark);
    static QColor chosenRowText(bool dark) { return toneText(accent(), dark); }
    static QColor chosenRowDetail(bool dark);
    static QColor textBackground(bool dark);

    static QColor withAlpha(QColor colour, double alpha)
    {
        colour.setAlphaF(float(alpha));
        return colour;
    }

Q_SIGNALS:
    void appearanceChanged();
    void darkChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit Palette(QObject *parent = nullptr);
    void setPortalScheme(std::optional<bool> dark);
    void update();

    QString m_appearance = QStringLiteral("system");
    DesktopSetting *m_colorScheme = nullptr;
    std::optional<bool> m_portalDark;  // the portal's preference; empty when it has none or is unreachable
    bool m_dark = false;
};
