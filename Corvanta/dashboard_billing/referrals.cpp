#include "referrals.h"

#include "dashboardtext.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace referrals {

QString normalizedCode(const QString &raw)
{
    const QString upper = raw.toUpper();
    QString kept;
    for (qsizetype i = 0; i < upper.size(); ++i) {
        char32_t c = upper[i].unicode();
        qsizetype length = 1;
        if (upper[i].isHighSurrogate() && i + 1 < upper.size() && upper[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(upper[i], upper[i + 1]);
            length = 2;
        }
        if (c == U'-' || QChar::isLetterOrNumber(c))
            kept += upper.mid(i, length);
        i += length - 1;
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, kept);
    qsizetype end = 0;
    for (int count = 0; count < 11; ++count) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            return kept;
        end = next;
    }
    return kept.left(end);
}

bool isValidCode(const QString &code)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("VARO-[A-Z0-9]{6}")));
    return pattern.match(code).hasMatch();
}

QString codeWithoutPrefix(const QString &code)
{
    QString rest = code;
    return rest.remove(QStringLiteral("VARO-"));
}

// The link as text: the code percent-encoded, so nothing in it can end the value.
static QString inviteLinkText(const QString &code)
{
    return dashboard::kWebsite + QStringLiteral("/?ref=") + QString::fromLatin1(QUrl::toPercentEncoding(code));
}

QString inviteMessage(const QString &code)
{
    // The four lines of the message stay one text, so a translation can break
    // them where its own sentence wants to.
    return QCoreApplication::translate("Referrals",
                                       "Been using Corvanta for legal research the last few weeks and it's actually\n"
                                       "saving me serious time on the prep work. If you sign up through this link I\n"
                                       "get a month of free tokens, and you start with paid-plan tokens the moment\n"
                                       "you subscribe.") +
           QStringLiteral("\n\n") + inviteLinkText(code);
}

QUrl inviteMail(const QString &code)
{
    return dashboard::mailtoUrl(
        QString(), {{QStringLiteral("subject"), QCoreApplication::translate("Referrals", "Try Corvanta on me")},
                    {QStringLiteral("body"), inviteMessage(code)}});
}

QString progressPillText(const ReferrerSummary &summary)
{
    return summary.unlocked ? QCoreApplication::translate("Referrals", "%1 of %2 unlocked \u2014 AirPods Pro 3")
                                  .arg(summary.qualifiedCount)
                                  .arg(summary.required)
                            : QCoreApplication::translate("Referrals", "%1 of %2 qualified")
                                  .arg(summary.qualifiedCount)
                                  .arg(summary.required);
}

double progressValue(const ReferrerSummary &summary)
{
    if (summary.required < 1)
        return 0;
    return std::min(1.0, double(summary.qualifiedCount) / double(summary.required));
}

QString invalidCodeText()
{
    return QCoreApplication::translate("Referrals", "Enter a valid VARO-XXXXXX code.");
}

QString outcomeText(RedeemOutcome outcome)
{
    switch (outcome) {
        case RedeemOutcome::attached:
            return {};
        case RedeemOutcome::windowPassed:
            return QCoreApplication::translate("Referrals", "Sorry \u2014 the seven-day window has passed.");
        case RedeemOutcome::alreadyReferred:
            return QCoreApplication::translate("Referrals", "You already have a referrer on file.");
        case RedeemOutcome::noMatch:
            return QCoreApplication::translate("Referrals", "That code didn't match anyone.");
        case RedeemOutcome::notChecked:
            break;
    }
    return QCoreApplication::translate("Referrals", "Couldn't check the code just now. Please try again in a moment.");
}

}  // namespace referrals
