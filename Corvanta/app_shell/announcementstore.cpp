#include "announcementstore.h"

#include "apiclient.h"
#include "devauth.h"
#include "eventtransformer.h"
#include "outcome.h"
#include "palette.h"
#include "userdata.h"

#include <QPointer>
#include <QTimer>

QList<Announcement> AnnouncementsResponse::shown() const
{
    const QList<Announcement> chosen = announcements ? *announcements : active ? *active : QList<Announcement>();
    QList<Announcement> kept;
    kept.reserve(chosen.size());
    for (const Announcement &announcement : chosen)
        if (!announcement.dismissed)
            kept.append(announcement);
    return kept;
}

AnnouncementStyle AnnouncementStyle::forSeverity(const QString &severity)
{
    const QString level = severity.toLower();
    if (level == u"warning" || level == u"caution")
        return {QStringLiteral("exclamationmark.triangle.fill"), Palette::warning(), Palette::warningTint()};
    if (level == u"error")
        return {QStringLiteral("xmark.octagon.fill"), Palette::danger(), Palette::dangerTint()};
    if (level == u"success")
        return {QStringLiteral("checkmark.seal.fill"), Palette::success(), Palette::successTint()};
    return {QStringLiteral("megaphone.fill"), Palette::accent(), Palette::accentTint()};
}

AnnouncementStore::AnnouncementStore(APIClient *api, EventTransformer *transformer, QObject *parent)
    : QObject(parent), m_api(api)
{
    UserData::enroll(this);
    const QPointer<AnnouncementStore> weak(this);
    m_subscription = transformer->subscribe([weak](const TransformedEvent &event) {
        if (weak)
            weak->onTransformedEvent(event);
    });
    Q_EMIT subscriptionChanged();
}

void AnnouncementStore::setAnnouncements(QList<Announcement> announcements)
{
    if (announcements == m_announcements)
        return;
    m_announcements = std::move(announcements);
    Q_EMIT announcementsChanged();
}

void AnnouncementStore::onTransformedEvent(const TransformedEvent &event)
{
    if (!std::holds_alternative<varo::AnnouncementsShouldRefresh>(event.kind))
        return;
    // A task of its own: the handler returns at once, and the timer's context
    // drops the refresh if the store is gone by then.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

QCoro::Task<> AnnouncementStore::refresh()
{
    if (isDevAuthBypassEnabled())
        co_return;
    const auto done = co_await outcomeOf(
        *m_api, this, m_api->request<AnnouncementsResponse>(QString::fromLatin1(kActivePath), "GET"));
    // Not after a sign-out: the announcements were the previous user's. A
    // failure is silent: the list keeps what it had.
    if (done.current && done.reply)
        setAnnouncements(done.reply->shown());
}

QCoro::Task<> AnnouncementStore::dismiss(QString id)
{
    m_announcements.removeIf([&id](const Announcement &announcement) { return announcement.id == id; });
    Q_EMIT announcementsChanged();  // also when nothing matched

    try {
        const QString path =
            QStringLiteral("/api/announcements/") + APIClient::pathSegment(id) + QStringLiteral("/dismiss");
        co_await m_api->requestNoContent(path, "POST", json::Empty{});
    } catch (...) {
        // Silent: the announcement stays removed here until a refresh lists it again.
    }
}

QVariantList AnnouncementStore::announcementsValue() const
{
    QVariantList values;
    values.reserve(m_announcements.size());
    for (const Announcement &announcement : m_announcements)
        values.append(QVariant::fromValue(announcement));
    return values;
}

QVariant AnnouncementStore::firstValue() const
{
    return m_announcements.isEmpty() ? QVariant() : QVariant::fromValue(m_announcements.first());
}
