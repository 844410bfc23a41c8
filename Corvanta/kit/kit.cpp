/*
 * Prepares an engine for the kit's QML, and turns plain values from a screen into text or a list
 * state without keeping anything between calls.
 */
#include "kit.h"

#include "accessibletruth.h"
#include "buttonkeys.h"
#include "kitlog.h"
#include "listbody.h"
#include "relativetime.h"
#include "scriptfonts.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QLocale>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcKit, CORVANTA_APP_ID ".kit")

Q_IMPORT_QML_PLUGIN(Corvanta_KitPlugin)

void installKit(QQmlEngine &engine)
{
    // The module lives in the resources at :/Corvanta/Kit.
    engine.addImportPath(QStringLiteral("qrc:/"));
    installAccessibleTruth();
    installButtonKeys();
    scriptfonts::quietFallbackWarnings();
}

QString Kit::relativeTimeText(const QDateTime &moment, const QDateTime &now) const
{
    const std::optional<QDateTime> given = moment.isValid() ? std::optional(moment) : std::nullopt;
    return ::relativeTimeText(given, now.isValid() ? now : QDateTime::currentDateTimeUtc());
}

QString Kit::countText(qint64 count, const QString &one, const QString &many)
{
    // 0 and 1000 both take `many`, and the locale may group the digits, as in 1,000.
    return (count == 1 ? one : many).arg(QLocale().toString(count));
}

Kit::ListBody Kit::listBody(qint64 count, bool listed, bool loadFailed)
{
    // The cast below goes by number, so the build stops if either enum's values are reordered.
    static_assert(int(lists::Body::Rows) == Rows && int(lists::Body::Waiting) == Waiting &&
                  int(lists::Body::Failed) == Failed && int(lists::Body::Empty) == Empty);
    return ListBody(lists::body(count, listed, loadFailed));
}
