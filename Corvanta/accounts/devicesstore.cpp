#include "devicesstore.h"

#include "userdata.h"

#include <QVariantMap>

namespace {

template <class T>
void insertIfPresent(QVariantMap &map, const char *key, const std::optional<T> &value)
{
    if (value)
        map.insert(QLatin1StringView(key), QVariant::fromValue(*value));
}

}  // namespace

DevicesStore::DevicesStore(APIClient &api, QObject *parent) : QObject(parent), m_api(api)
{
    UserData::enroll(this);
}

void DevicesStore::forgetUser()
{
    setDevices({});
    setTotalFilteredOut(0);
    setLastError(std::nullopt);
}

void DevicesStore::setDevices(const QList<SignedInDevice> &devices)
{
    if (m_devices == devices)
        return;
    m_devices = devices;
    emit devicesChanged();
}

void DevicesStore::setTotalFilteredOut(int count)
{
    if (m_totalFilteredOut == count)
        return;
    m_totalFilteredOut = count;
    emit totalFilteredOutChanged();
}

void DevicesStore::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void DevicesStore::setLastError(const std::optional<QString> &error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

QVariantList DevicesStore::devicesForQml() const
{
    QVariantList out;
    out.reserve(m_devices.size());
    for (const SignedInDevice &device : m_devices) {
        QVariantMap map{{QStringLiteral("id"), device.id}};
        insertIfPresent(map, "userAgent", device.userAgent);
        insertIfPresent(map, "ipAddress", device.ipAddress);
        insertIfPresent(map, "createdAt", device.createdAt);
        insertIfPresent(map, "lastUsed", device.lastUsed);
        insertIfPresent(map, "expiresAt", device.expiresAt);
        out.append(map);
    }
    return out;
}
