#include "referralfacts.h"

#include "dashboardtext.h"
#include "linkopener.h"
#include "referrals.h"

#include <QClipboard>
#include <QGuiApplication>

ReferralFacts::ReferralFacts(QObject *parent) : QObject(parent)
{
    m_copiedShown.setSingleShot(true);
    m_copiedShown.setInterval(1500);
    connect(&m_copiedShown, &QTimer::timeout, this, &ReferralFacts::copiedChanged);
}

void ReferralFacts::setStore(ReferralStore *store)
{
    if (m_store == store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (store)
        connect(store, &ReferralStore::summaryChanged, this, &ReferralFacts::changed);
    Q_EMIT changed();
}

QString ReferralFacts::code() const
{
    return hasSummary() ? m_store->summary()->code.value_or(QString()) : QString();
}

bool ReferralFacts::hasCode() const
{
    return !code().isEmpty();
}

QString ReferralFacts::codeRest() const
{
    return referrals::codeWithoutPrefix(code());
}

QString ReferralFacts::pillText() const
{
    return hasSummary() ? referrals::progressPillText(*m_store->summary()) : QString();
}

double ReferralFacts::progress() const
{
    return hasSummary() ? referrals::progressValue(*m_store->summary()) : 0;
}

void ReferralFacts::copyInvite()
{
    if (!hasCode())
        return;
    QGuiApplication::clipboard()->setText(referrals::inviteMessage(code()));
    const bool before = copied();
    m_copiedShown.start();
    if (!before)
        Q_EMIT copiedChanged();
}

void ReferralFacts::emailInvite() const
{
    if (hasCode())
        LinkOpener::instance()->openMail(referrals::inviteMail(code()));
}

void ReferralFacts::confirmDelivery() const
{
    LinkOpener::instance()->openUrl(dashboard::websitePage(QStringLiteral("/dashboard#refer")));
}
