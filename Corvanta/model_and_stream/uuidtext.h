#pragma once

#include <QString>
#include <QUuid>

// A new random UUID in its 36-character text form, upper case: the form of
// every id made on the client.
inline QString newUuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
