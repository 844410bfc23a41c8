#pragma once

#include <QQmlEngine>
#include <QQuickPaintedItem>

// The sign-in screen's branding panel background: the accent gradient from the
// top left to the bottom right corner, with three large soft white glows (two
// partly outside the panel, one in its middle). Painted, so it works with the
// software renderer.
class BrandingBackdrop : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit BrandingBackdrop(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};
