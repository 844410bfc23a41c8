#include "preferences.h"

#include "jsonsettings.h"
#include "palette.h"

#include <QPointer>

namespace {
const QString kAppearance = QStringLiteral("appearance");
const QString kOviaHidden = QStringLiteral("chat.oviaHidden");
const QString kVoiceSpeed = QStringLiteral("voice.speed");
const QString kAutoSummarize = QStringLiteral("voice.autoSummarize");
const QString kNotifyOnComplete = QStringLiteral("notifications.researchComplete");

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
            return true;
        default:
            return false;
    }
}

// A switch that reads as on unless the Boolean false is stored, as every other
// reader of these keys decides.
bool switchIsOn(const QVariant &value)
{
    return !(value.typeId() == QMetaType::Bool && !value.toBool());
}

}  // namespace

Preferences::Preferences(QObject *parent) : QObject(parent)
{
    reload();
}

Preferences *Preferences::instance()
{
    static QPointer<Preferences> preferences;
    if (!preferences)
        preferences = new Preferences;
    return preferences;
}

Preferences *Preferences::create(QQmlEngine *, QJSEngine *)
{
    Preferences *preferences = instance();
    QJSEngine::setObjectOwnership(preferences, QJSEngine::CppOwnership);
    return preferences;
}

void Preferences::bindPalette()
{
    Preferences *preferences = instance();
    Palette::instance()->setAppearance(preferences->appearance());
    static QMetaObject::Connection connection;
    if (connection)
        return;
    connection = connect(preferences, &Preferences::appearanceChanged, preferences,
                         [preferences] { Palette::instance()->setAppearance(preferences->appearance()); });
}

QVariant Preferences::read(const QString &key)
{
    return JsonSettings::standard()->value(key);
}

void Preferences::write(const QString &key, const QVariant &value)
{
    auto settings = JsonSettings::standard();
    settings->setValue(key, value);
    settings->sync();
}

void Preferences::reload()
{
    const QString appearanceBefore = appearance();
    const bool oviaHiddenBefore = oviaHidden();
    const double voiceSpeedBefore = voiceSpeed();
    const bool autoSummarizeBefore = autoSummarize();
    const bool notifyOnCompleteBefore = notifyOnComplete();
    m_appearance = read(kAppearance);
    m_oviaHidden = read(kOviaHidden);
    m_voiceSpeed = read(kVoiceSpeed);
    m_autoSummarize = read(kAutoSummarize);
    m_notifyOnComplete = read(kNotifyOnComplete);
    if (appearance() != appearanceBefore)
        Q_EMIT appearanceChanged();
    if (oviaHidden() != oviaHiddenBefore)
        Q_EMIT oviaHiddenChanged();
    if (voiceSpeed() != voiceSpeedBefore)
        Q_EMIT voiceSpeedChanged();
    if (autoSummarize() != autoSummarizeBefore)
        Q_EMIT autoSummarizeChanged();
    if (notifyOnComplete() != notifyOnCompleteBefore)
        Q_EMIT notifyOnCompleteChanged();
}

QString Preferences::appearance() const
{
    return m_appearance.typeId() == QMetaType::QString ? m_appearance.toString() : QStringLiteral("system");
}

void Preferences::setAppearance(const QString &value)
{
    if (m_appearance.typeId() == QMetaType::QString && m_appearance.toString() == value)
        return;
    const QString before = appearance();
    m_appearance = value;
    write(kAppearance, value);
    if (appearance() != before)
        Q_EMIT appearanceChanged();
}

bool Preferences::oviaHidden() const
{
    return m_oviaHidden.typeId() == QMetaType::Bool && m_oviaHidden.toBool();
}

void Preferences::setOviaHidden(bool value)
{
    if (m_oviaHidden.typeId() == QMetaType::Bool && m_oviaHidden.toBool() == value)
        return;
    const bool before = oviaHidden();
    m_oviaHidden = value;
    write(kOviaHidden, value);
    if (oviaHidden() != before)
        Q_EMIT oviaHiddenChanged();
}

double Preferences::voiceSpeed() const
{
    return isNumber(m_voiceSpeed) ? m_voiceSpeed.toDouble() : kDefaultVoiceSpeed;
}

void Preferences::setVoiceSpeed(double value)
{
    // The slider's range; stored unrounded.
    value = qBound(kMinimumVoiceSpeed, value, kMaximumVoiceSpeed);
    if (isNumber(m_voiceSpeed) && m_voiceSpeed.toDouble() == value)
        return;
    const double before = voiceSpeed();
    m_voiceSpeed = value;
    write(kVoiceSpeed, value);
    if (voiceSpeed() != before)
        Q_EMIT voiceSpeedChanged();
}

bool Preferences::autoSummarize() const
{
    return switchIsOn(m_autoSummarize);
}

void Preferences::setAutoSummarize(bool value)
{
    if (m_autoSummarize.typeId() == QMetaType::Bool && m_autoSummarize.toBool() == value)
        return;
    const bool before = autoSummarize();
    m_autoSummarize = value;
    write(kAutoSummarize, value);
    if (autoSummarize() != before)
        Q_EMIT autoSummarizeChanged();
}

bool Preferences::notifyOnComplete() const
{
    return switchIsOn(m_notifyOnComplete);
}

void Preferences::setNotifyOnComplete(bool value)
{
    if (m_notifyOnComplete.typeId() == QMetaType::Bool && m_notifyOnComplete.toBool() == value)
        return;
    const bool before = notifyOnComplete();
    m_notifyOnComplete = value;
    write(kNotifyOnComplete, value);
    if (notifyOnComplete() != before)
        Q_EMIT notifyOnCompleteChanged();
}
