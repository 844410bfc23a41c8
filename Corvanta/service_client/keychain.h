#pragma once

// The session's items in the system keychain (the Secret Service on Linux), one
// text value per account under the service "app.corvanta.desktop". The insecure
// plaintext fallback of QtKeychain stays off.
//
// The operations are asynchronous tasks (QtKeychain's jobs talk to the Secret
// Service over D-Bus); the auth store awaits each one before the next, so two
// changes of one account never interleave. None of them throws or reports a
// failure to the caller: a failure is logged with its error code, never with the
// value, and load() folds it into nullopt, as for an item that was never saved.
//
//     co_await Keychain::save(tokens.accessToken, "access_token");
//     std::optional<QString> token = co_await Keychain::load("access_token");
//     co_await Keychain::remove("access_token");

#include <QCoroTask>
#include <QString>

#include <optional>

namespace Keychain {

// Replaces the item of `account` with one holding `value` (as UTF-8).
QCoro::Task<void> save(QString value, QString account);
// The text of the item; nullopt when there is none, when the keychain fails, or
// when the bytes are not UTF-8. An empty item gives "".
QCoro::Task<std::optional<QString>> load(QString account);
// Removes the item of `account`, if there is one.
QCoro::Task<void> remove(QString account);

// The service name of every item: the application id, or the name that
// CORVANTA_KEYCHAIN_SERVICE gives, which must be the application id, ".", and a
// suffix of letters, digits, "-", "_" and "." (up to 64), so that a run can keep
// its items apart from the user's own session (the demo run of tools/run.sh
// does). Any other value is ignored with one log line.
QString service();

// Why the last keychain operation that failed did (QtKeychain's own text, with
// no value in it), for telling the user; empty while none has failed.
QString lastFailure();

}  // namespace Keychain
