#pragma once

// AnnouncementStore: the service announcements the user has not dismissed, for
// the banner at the top of the main window. Loaded when the shell comes on
// screen and again whenever the event stream says announcements changed;
// dismissing removes one at once and tells the service. Every failure is
// silent: a failed refresh keeps the old list, a failed dismissal stays local.

#include "json.h"
#include "records.h"
#include "varoevent.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUuid>
#include <QVariantList>

#include <optional>

class APIClient;
class EventTransformer;

// The reply of GET /api/announcements/active. A key that is present must hold
// well-formed announcements; one bad element fails the whole reply.
struct AnnouncementsResponse {
    std::optional<QList<Announcement>> announcements;
    std::optional<QList<Announcement>> active;

    static constexpr auto fields = std::tuple{
        json::field("announcements", &AnnouncementsResponse::announcements),
        json::field("active", &AnnouncementsResponse::active),
    };
    bool operator==(const AnnouncementsResponse &) const = default;

    // "announcements" when present (even empty), else "active", else nothing;
    // then only the entries not marked dismissed, in order.
    QList<Announcement> shown() const;
};

// Announcement as a QML value type (`announcement`): the banner declares
// `required property announcement announcement`, so qmllint checks its fields.
struct AnnouncementForeign {
    Q_GADGET
    QML_FOREIGN(Announcement)
    QML_VALUE_TYPE(announcement)
};

// How the banner draws an announcement of a given severity.
struct AnnouncementStyle {
    Q_GADGET
    QML_VALUE_TYPE(announcementStyle)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT FINAL)
    Q_PROPERTY(QColor tint MEMBER tint CONSTANT FINAL)
    Q_PROPERTY(QColor background MEMBER background CONSTANT FINAL)
public:
    QString icon;
    QColor tint;
    QColor background;

    // "warning"/"caution", "error" and "success" after lower-casing the whole
    // text; anything else (blanks around a word included) is the accent style.
    static AnnouncementStyle forSeverity(const QString &severity);
    bool operator==(const AnnouncementStyle &) const = default;
};

class AnnouncementStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppState owns the announcement store")
    Q_PROPERTY(QVariantList announcements READ announcementsValue NOTIFY announcementsChanged)
    // The first announcement (the one the banner shows), or undefined.
    Q_PROPERTY(QVariant first READ firstValue NOTIFY announcementsChanged)
    Q_PROPERTY(QUuid subscription READ subscription NOTIFY subscriptionChanged)

public:
    static constexpr auto kActivePath = "/api/announcements/active";

    AnnouncementStore(APIClient *api, EventTransformer *transformer, QObject *parent = nullptr);

    const QList<Announcement> &announcements() const { return m_announcements; }
    // Observers are told only when the list differs (the sample data empties it).
    void setAnnouncements(QList<Announcement> announcements);
    // Sign-out (UserData): no announcement of the signed-in user is kept.
    void forgetUser() { setAnnouncements({}); }
    QUuid subscription() const { return m_subscription.value_or(QUuid()); }

    // Replaces the list with the service's; nothing in the developer sign-in mode.
    QCoro::Task<> refresh();
    // Removes every entry with `id` at once, then posts the dismissal ({}).
    QCoro::Task<> dismiss(QString id);

Q_SIGNALS:
    void announcementsChanged();
    void subscriptionChanged();

private:
    void onTransformedEvent(const TransformedEvent &event);
    QVariantList announcementsValue() const;
    QVariant firstValue() const;

    QList<Announcement> m_announcements;
    APIClient *m_api;
    std::optional<QUuid> m_subscription;
};
