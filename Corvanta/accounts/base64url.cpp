#include "base64url.h"

namespace base64url {

std::optional<QByteArray> decode(QStringView text)
{
    QByteArray standard;
    standard.reserve(text.size() + 3);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u > 0x7f)
            return std::nullopt;
        standard.append(u == u'-' ? '+' : u == u'_' ? '/' : char(u));
    }
    const qsizetype remainder = standard.size() % 4;
    if (remainder == 1)
        return std::nullopt;
    if (remainder != 0)
        standard.append(4 - remainder, '=');
    auto result = QByteArray::fromBase64Encoding(standard, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return result.decoded;
}

QString encode(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace base64url
