#pragma once

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QString>

// Makes the Corvanta.Kit QML module available to an engine: imports the static
// module plugin, makes Qt Quick tell a screen reader the truth about disabled
// controls (installAccessibleTruth()), lets Enter press a focused button
// (installButtonKeys()) and keeps Qt's font fallback warnings out of the log
// (scriptfonts::quietFallbackWarnings()).
// Call it once per engine before loading QML that imports Corvanta.Kit.
void installKit(QQmlEngine &engine);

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

    // A count in words, "1 conversation" or "3 conversations": `one` for
    // exactly one, else `many`, each with %1 for the number (in the user's
    // locale's digits). Every count the app says goes through here, so a
    // translation's own plural rules have one place to go.
    //
    //     Kit.countText(count, qsTr("%1 conversation"), qsTr("%1 conversations"))
    Q_INVOKABLE static QString countText(qint64 count, const QString &one, const QString &many);

    // lists::Body (service_client/listbody.h) for QML: what a list screen
    // shows, its rows or in their place why there are none.
    enum ListBody { Rows, Waiting, Failed, Empty };
    Q_ENUM(ListBody)
    //
    //     Kit.listBody(store.count, store.listed, store.loadFailure !== "")
    Q_INVOKABLE static ListBody listBody(qint64 count, bool listed, bool loadFailed);
};
