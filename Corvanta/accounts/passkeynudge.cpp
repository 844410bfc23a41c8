#include "passkeynudge.h"

#include "authstore.h"
#include "preferences.h"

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

QCoro::Task<void> PasskeyNudge::nudge()
{
    const QPointer<PasskeyNudge> self(this);
    const QPointer<AuthStore> auth = m_auth;
    Preferences *preferences = Preferences::instance();
    if (!preferences->passkeysEnabled() || !auth || !auth->isAuthenticated() || preferences->passkeyPromptResolved())
        co_return;
    // Start-up and a sign-in may both nudge at once: the list already on its
    // way answers for both, and one answer shows the sheet once.
    if (m_listing)
        co_return;

    m_listing = true;
    const std::optional<QList<PasskeyCredentialInfo>> passkeys = co_await auth->listPasskeys();
    if (!self)
        co_return;
    m_listing = false;
    // Not loaded (or signed out meanwhile): nothing is known, so nothing changes.
    // Answered meanwhile (the sheet of an earlier nudge, finished while this
    // list was on its way): the sheet does not come back.
    if (!passkeys || !auth || !auth->isAuthenticated() || Preferences::instance()->passkeyPromptResolved())
        co_return;
    if (!passkeys->isEmpty()) {
        Preferences::instance()->setPasskeyPromptResolved(true);
        co_return;
    }

    const double armedAt = Preferences::instance()->passkeyNudgeArmedAt();
    const double t = now();
    if (armedAt == 0) {
        Preferences::instance()->setPasskeyNudgeArmedAt(t);
        co_return;
    }
    if (t - armedAt >= kDelaySeconds)
        setShowEnrollment(true);
}

void PasskeyNudge::finishEnrollment(bool registered)
{
    Q_UNUSED(registered);
    Preferences::instance()->setPasskeyPromptResolved(true);
}
