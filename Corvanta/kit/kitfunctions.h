#pragma once

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QString>

// The kit's small helpers for QML, as the singleton `Kit`.
class Kit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Kit(QObject *parent = nullptr) : QObject(parent) {}

    // relativeTimeText for QML: a null or invalid moment reads "—"; without
    // `now` the current time is used.
    Q_INVOKABLE QString relativeTimeText(const QDateTime &moment, const QDateTime &now = {}) const;
};
