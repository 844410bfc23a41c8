// Feeds arbitrary bytes to the passkey readers of outside input: base64url text
// from the service, the CBOR byte string an authenticator wraps its data in, the
// attestation object assembly, and the relying party check. None of them may
// crash or read out of bounds; what base64url decodes must survive a round trip.
#include "base64url.h"
#include "passkeyservice.h"
#include "webauthn.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    if (const std::optional<QByteArray> decoded = base64url::decode(text)) {
        const QString encoded = base64url::encode(*decoded);
        if (encoded.contains(QLatin1Char('=')) || base64url::decode(encoded) != decoded)
            std::abort();
    }
    if (base64url::decode(base64url::encode(bytes)) != bytes)
        std::abort();

    (void)webauthn::cborByteString(bytes);
    const qsizetype half = bytes.size() / 2;
    if (const auto object = webauthn::attestationObject("packed", bytes.left(half), bytes.mid(half))) {
        if (object->isEmpty())
            std::abort();
    }

    const qsizetype cut = text.indexOf(QLatin1Char('|'));
    if (cut >= 0)
        (void)PasskeyService::isPermittedRelyingParty(text.left(cut), text.mid(cut + 1));
    return 0;
}
