#include "passkeynudge.h"

#include "appconfig.h"
#include "authstore.h"
#include "jsonsettings.h"

#include <QDateTime>

PasskeyNudge::PasskeyNudge(QObject *parent)
    : QObject(parent), now([] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; })
{
}

void PasskeyNudge::setAuth(AuthStore *auth)
{
    if (m_auth == auth)
        return;
    m_auth = auth;
    emit authChanged();
}

void PasskeyNudge::setShowEnrollment(bool show)
{
    if (m_showEnrollment == show)
        return;
    m_showEnrollment = show;
    emit showEnrollmentChanged();
}

bool PasskeyNudge::promptResolved()
{
    return JsonSettings::standard()->value(kPromptResolvedKey, false).toBool();
}

double PasskeyNudge::nudgeArmedAt()
{
    bool ok = false;
    const double value = JsonSettings::standard()->value(kNudgeArmedAtKey, 0.0).toDouble(&ok);
    return ok ? value : 0.0;
}

QCoro::Task<void> PasskeyNudge::nudge()
{
    const QPointer<PasskeyNudge> self(this);
    const QPointer<AuthStore> auth = m_auth;
    if (!AppConfig::passkeysEnabled() || !auth || !auth->isAuthenticated() || promptResolved())
        co_return;

    const std::optional<QList<PasskeyCredentialInfo>> passkeys = co_await auth->listPasskeys();
    // Not loaded (or signed out meanwhile): nothing is known, so nothing changes.
    if (!self || !passkeys || !auth || !auth->isAuthenticated())
        co_return;
    if (!passkeys->isEmpty()) {
        JsonSettings::standard()->setValue(kPromptResolvedKey, true);
        co_return;
    }

    const double armedAt = nudgeArmedAt();
    const double t = now();
    if (armedAt == 0) {
        JsonSettings::standard()->setValue(kNudgeArmedAtKey, t);
        co_return;
    }
    if (t - armedAt >= kDelaySeconds)
        setShowEnrollment(true);
}

void PasskeyNudge::finishEnrollment(bool registered)
{
    Q_UNUSED(registered);
    JsonSettings::standard()->setValue(kPromptResolvedKey, true);
}
