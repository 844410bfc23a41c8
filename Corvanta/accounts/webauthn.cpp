#include "webauthn.h"

#include "base64url.h"

namespace webauthn {

namespace {

// CBOR major types (RFC 8949 section 3.1).
constexpr quint8 kByteString = 2;
constexpr quint8 kTextString = 3;
constexpr quint8 kMap = 5;

void appendHead(QByteArray &out, quint8 major, quint64 length)
{
    const auto type = char(major << 5);
    if (length < 24) {
        out.append(char(type | char(length)));
        return;
    }
    int bytes = 8;
    char info = 27;
    if (length <= 0xff) {
        bytes = 1;
        info = 24;
    } else if (length <= 0xffff) {
        bytes = 2;
        info = 25;
    } else if (length <= 0xffffffffu) {
        bytes = 4;
        info = 26;
    }
    out.append(char(type | info));
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((length >> (8 * i)) & 0xff));
}

void appendBytes(QByteArray &out, quint8 major, const QByteArray &bytes)
{
    appendHead(out, major, quint64(bytes.size()));
    out.append(bytes);
}

// A JSON string as WebAuthn's CCDToString writes it: quotes, backslashes and
// control characters escaped, everything else as UTF-8.
void appendJsonString(QByteArray &out, const QByteArray &utf8)
{
    out.append('"');
    for (const char c : utf8) {
        const auto u = quint8(c);
        if (c == '"' || c == '\\') {
            out.append('\\');
            out.append(c);
        } else if (u < 0x20) {
            out.append("\\u00");
            out.append("0123456789abcdef"[u >> 4]);
            out.append("0123456789abcdef"[u & 0xf]);
        } else {
            out.append(c);
        }
    }
    out.append('"');
}

}  // namespace

QString originFor(const QString &relyingPartyId)
{
    return QStringLiteral("https://") + relyingPartyId;
}

QByteArray clientDataJSON(CeremonyType type, const QByteArray &challenge, const QString &origin)
{
    QByteArray out = "{\"type\":";
    appendJsonString(out, type == CeremonyType::Create ? "webauthn.create" : "webauthn.get");
    out.append(",\"challenge\":");
    appendJsonString(out, base64url::encode(challenge).toLatin1());
    out.append(",\"origin\":");
    appendJsonString(out, origin.toUtf8());
    out.append(",\"crossOrigin\":false}");
    return out;
}

std::optional<QByteArray> attestationObject(const QByteArray &format, const QByteArray &authenticatorData,
                                            const QByteArray &attestationStatement)
{
    if (format.isEmpty())
        return std::nullopt;
    QByteArray statement = attestationStatement;
    if (statement.isEmpty())
        statement = QByteArray(1, char(0xa0));
    else if ((quint8(statement.at(0)) >> 5) != kMap)
        return std::nullopt;

    // The keys in CTAP2's canonical order: shorter first.
    QByteArray out;
    appendHead(out, kMap, 3);
    appendBytes(out, kTextString, "fmt");
    appendBytes(out, kTextString, format);
    appendBytes(out, kTextString, "attStmt");
    out.append(statement);
    appendBytes(out, kTextString, "authData");
    appendBytes(out, kByteString, authenticatorData);
    return out;
}

std::optional<QByteArray> cborByteString(const QByteArray &encoded)
{
    if (encoded.isEmpty())
        return std::nullopt;
    const auto first = quint8(encoded.at(0));
    if ((first >> 5) != kByteString)
        return std::nullopt;
    const quint8 info = first & 0x1f;
    quint64 length = 0;
    qsizetype offset = 1;
    if (info < 24) {
        length = info;
    } else if (info <= 27) {
        const int bytes = 1 << (info - 24);
        if (encoded.size() < 1 + bytes)
            return std::nullopt;
        for (int i = 0; i < bytes; ++i)
            length = (length << 8) | quint8(encoded.at(1 + i));
        offset += bytes;
    } else {
        return std::nullopt;  // reserved, or an indefinite length
    }
    if (length != quint64(encoded.size() - offset))
        return std::nullopt;
    return encoded.mid(offset);
}

}  // namespace webauthn
