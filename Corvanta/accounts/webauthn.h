#pragma once

// The WebAuthn client's own byte values, for backends that talk to an
// authenticator directly (a security key through libfido2):
//
//   clientDataJSON     the collected client data, serialised the way WebAuthn
//                      orders it: {"type":...,"challenge":...,"origin":...,"crossOrigin":false}
//   attestationObject  the CBOR map {"fmt", "attStmt", "authData"} assembled from
//                      what the authenticator returned
//   cborByteString     the content of one CBOR byte string (an authenticator's
//                      authData comes wrapped in one)

#include <QByteArray>
#include <QString>

#include <optional>

namespace webauthn {

enum class CeremonyType { Create, Get };

// "https://" + the relying party id: the origin the app speaks for.
QString originFor(const QString &relyingPartyId);

QByteArray clientDataJSON(CeremonyType type, const QByteArray &challenge, const QString &origin);

// `attestationStatement` is the statement's CBOR map as the authenticator library
// encoded it; empty stands for the empty map of the "none" format. nullopt when
// the format is empty or the statement is not a CBOR map.
std::optional<QByteArray> attestationObject(const QByteArray &format, const QByteArray &authenticatorData,
                                            const QByteArray &attestationStatement);

// The bytes of one definite-length CBOR byte string that fills `encoded` exactly.
std::optional<QByteArray> cborByteString(const QByteArray &encoded);

}  // namespace webauthn
