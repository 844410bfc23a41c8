#pragma once

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

// Loads one QML component offscreen into its own window, with the given
// initial properties, and drives it the way a person would.
// The item named `objectName` at or below `from`, or null. Items made by a
// Repeater or a Loader are visual children without being QObject children, so
// the item tree is walked too.
QQuickItem *findItem(QQuickItem *from, const QString &objectName);
// Every item named `objectName` at or below `from`, along the item tree.
QList<QQuickItem *> findItems(QQuickItem *from, const QString &objectName);

// What the keyboard and a screen reader find at an item, as
// "objectName | Role | accessible name"; an item without a name of its own is
// named by its nearest named ancestor, as "ancestor/…".
QString describeStop(QQuickItem *item);

// Whether `item` lies wholly inside its window and inside every scrolling or
// clipping item above it: on screen, where its page shows it.
bool insideVisiblePart(const QQuickItem *item);

// The controls in `window`'s accessibility tree without a name, shown or not,
// as "Role under <nearest named ancestor>": buttons, fields, boxes, sliders,
// tabs, menu items, and the dialogs and popup menus that hold them.
QStringList unnamedControls(QQuickWindow *window);

// The text of the tooltip showing in `window`, or an empty string.
QString shownToolTip(QQuickWindow *window);
// How many tooltips `window` holds, shown or waiting out their delay: a test
// that shows no tip comes checks there is none, once the pointer rests on the
// control, without waiting the delay out.
int toolTipsMade(QQuickWindow *window);

// Runs what the event loop holds and waits until `window` has drawn a frame
// after it (see QmlHarness::settle). False when the window is not exposed or
// no frame came within `timeoutMs`.
bool waitForFrame(QQuickWindow *window, int timeoutMs = 5000);

// Whether every kit error banner in `window` has finished moving: each one
// showing has slid fully in, and none is still sliding away. A screenshot waits
// for this, so a banner is never caught halfway.
bool errorBannersAtRest(QQuickWindow *window);

// The contrast ratio (WCAG 2.1) of a text item as drawn in `image` (a grab of
// its window): the colour most of the item's box shows is the background, the
// pixel that differs most from it is the text. Antialiased small text reads
// lower than its colour would on paper, as a reader sees it. 0 when the item
// is not in the image.
// With a `share`, the text is the colour that share of its pixels (those that
// differ from the background) reach at least: 0.05 measures the colour of a
// small text's strokes, where the single darkest pixel of its antialiasing
// says more than a reader sees.
double shownContrast(const QImage &image, const QQuickItem *text, double share = 0);
// The same for the part `scene` (scene coordinates) of the image.
double shownContrast(const QImage &image, const QRectF &scene, double share = 0);

// Grabs the window and saves it as <CORVANTA_TEST_OUTPUT>/<name>.png, for a
// person to look at. Returns the saved path, or an empty string.
QString saveScreenshot(QQuickWindow *window, const QString &name);

class QmlHarness {
public:
    QmlHarness();
    ~QmlHarness();

    QQmlEngine &engine() { return *m_engine; }

    // Loads a component from a URL (file or qrc) or from inline QML source.
    // Returns false and records the errors on failure.
    bool load(const QUrl &url, const QVariantMap &initialProperties = {}, QSize size = {800, 600});
    bool loadSource(const QByteArray &qml, const QVariantMap &initialProperties = {}, QSize size = {800, 600});
    QString errors() const { return m_errors; }

    QQuickWindow *window() const { return m_window.get(); }
    QQuickItem *root() const { return m_root; }
    QQuickItem *find(const QString &objectName) const;

    void click(QQuickItem *item);  // left click at the item's centre
    // Key events to the focused item. Each returns when every key it sent has
    // reached the window (with the AT-SPI bridge on, a key arrives only after
    // the accessibility registry has answered for it) and a frame after them
    // has been drawn: what was typed is in the field.
    void type(const QString &text);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Runs what the event loop holds (queued calls, deferred deletes) and waits
    // for the window to draw a frame after it, so every binding, Loader and
    // layout set off so far has run. Some other asynchronous step (a reply, an
    // animation, a timer) is waited for by itself: QTRY_ on the state it brings.
    // False when no frame came.
    bool settle();

    // Presses Tab (Shift+Tab with `backwards`) `presses` times and describes each
    // item that takes the focus (describeStop).
    QStringList tabWalk(int presses, bool backwards = false);

    // Scrolls `list` (a Flickable) to its end.
    void scrollToEnd(QQuickItem *list);
    // Gives `control` the focus and presses Down, Up and Down on it. Says what
    // moved; an empty string when `list` kept its place and `control` its focus.
    QString arrowKeysMove(QQuickItem *list, QQuickItem *control);

    // settle(), then saveScreenshot() of the window once its error banners are
    // at rest (errorBannersAtRest).
    QString screenshot(const QString &name);

private:
    // Runs `click` (a key's press and release) and waits until its release has
    // reached the window.
    void keyClick(const std::function<void()> &click, const QString &what);
    bool finishLoad(class QQmlComponent &component, const QVariantMap &initialProperties, QSize size);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_root;
    QString m_errors;
};
