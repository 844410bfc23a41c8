#include "preferences.h"

#include "jsonsettings.h"

#include <QPointer>

namespace {
const QString kAppearance = QStringLiteral("appearance");
const QString kOviaHidden = QStringLiteral("chat.oviaHidden");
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
    m_appearance = read(kAppearance);
    m_oviaHidden = read(kOviaHidden);
    if (appearance() != appearanceBefore)
        Q_EMIT appearanceChanged();
    if (oviaHidden() != oviaHiddenBefore)
        Q_EMIT oviaHiddenChanged();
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
