#pragma once

// The main window's size on the screen it opens on. It opens at its ideal size
// (1440 × 900), or at the size it had when the application last quit, and never
// larger than the screen's available area: on a 1366 × 768 laptop the whole
// window, the sidebar's user card included, is on the screen. Its minimum size
// (1280 × 800) gives way to a smaller screen in the same way.

#include <QSize>
#include <QString>

class QQuickWindow;

namespace MainWindowSize {

inline constexpr QSize kIdeal{1440, 900};
inline constexpr QSize kMinimum{1280, 800};

// `wanted` with each side at most the available one; an empty `wanted` (none
// remembered) gives the ideal size, fitted.
QSize fitted(QSize wanted, QSize available);

// The remembered size (Preferences' mainWindowSize), or an empty size when
// none is stored.
QSize remembered();
void remember(QSize size);

// Sizes `window` for the screen it is on (minimum and size) and remembers its
// size when the application quits.
void fitToScreen(QQuickWindow *window);

}  // namespace MainWindowSize
