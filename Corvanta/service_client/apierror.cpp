#include "apierror.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

// ---------------------------------------------------------------------------
// TransportError

TransportError::TransportError(QNetworkReply::NetworkError code, QString localizedDescription)
    : m_code(code), m_text(std::move(localizedDescription)), m_what(m_text.toUtf8())
{
}

TransportError TransportError::badServerResponse()
{
    TransportError error(QNetworkReply::ProtocolFailure,
                         QCoreApplication::translate("APIError", "The server returned a bad response."));
    error.m_badServerResponse = true;
    return error;
}

QString TransportError::describe(QNetworkReply::NetworkError code)
{
    switch (code) {
        case QNetworkReply::ConnectionRefusedError:
            return QCoreApplication::translate("APIError", "Could not connect to the server.");
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::ContentReSendError:  // closed before a reply, and not ours to send again
            return QCoreApplication::translate("APIError", "The network connection was lost.");
        case QNetworkReply::HostNotFoundError:
            return QCoreApplication::translate("APIError", "A server with the specified hostname could not be found.");
        case QNetworkReply::TimeoutError:
            return QCoreApplication::translate("APIError", "The request timed out.");
        case QNetworkReply::OperationCanceledError:
            return QCoreApplication::translate("APIError", "The request was cancelled.");
        case QNetworkReply::SslHandshakeFailedError:
            return QCoreApplication::translate("APIError", "A secure connection to the server could not be made.");
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
            return QCoreApplication::translate("APIError", "The Internet connection appears to be offline.");
        case QNetworkReply::TooManyRedirectsError:
            return QCoreApplication::translate("APIError", "Too many redirects.");
        case QNetworkReply::InsecureRedirectError:
            return QCoreApplication::translate("APIError",
                                               "The server redirected the request to a place it may not go.");
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
            return QCoreApplication::translate("APIError", "The proxy server could not be reached.");
        default:
            return QCoreApplication::translate("APIError", "A network error occurred.");
    }
}

// ---------------------------------------------------------------------------
// FileError

FileError::FileError(QString fileName, QString reason)
    : m_fileName(std::move(fileName)), m_reason(std::move(reason)), m_what(localizedDescription().toUtf8())
{
}

QString FileError::localizedDescription() const
{
    return QCoreApplication::translate("APIError", "The file \u201c%1\u201d couldn't be read: %2")
        .arg(m_fileName, m_reason);
}

// ---------------------------------------------------------------------------
// APIError

APIError::APIError(Kind kind) : m_kind(kind)
{
    finish();
}

void APIError::finish()
{
    m_what = errorDescription().toUtf8();
}

APIError APIError::httpStatus(int status, std::optional<QString> body)
{
    APIError error(Kind::HttpStatus);
    error.m_status = status;
    error.m_body = std::move(body);
    error.finish();
    return error;
}

APIError APIError::decoding(const json::DecodingError &underlying)
{
    APIError error(Kind::Decoding);
    error.m_underlying = std::make_exception_ptr(underlying);
    error.m_underlyingText = underlying.localizedDescription();
    error.finish();
    return error;
}

APIError APIError::transport(std::exception_ptr underlying)
{
    APIError error(Kind::Transport);
    error.m_underlying = underlying;
    error.m_underlyingText = localizedDescription(underlying);
    error.finish();
    return error;
}

APIError APIError::transport(const TransportError &underlying)
{
    return transport(std::make_exception_ptr(underlying));
}

QString APIError::errorDescription() const
{
    switch (m_kind) {
        case Kind::HttpStatus:
            if (const std::optional<QString> message = m_body ? bodyMessage(*m_body) : std::nullopt)
                return *message;
            return QStringLiteral("HTTP ") + QString::number(m_status) + QStringLiteral(": ") +
                   (m_body && m_body->isEmpty() ? QString()
                                                : QCoreApplication::translate("APIError", "request failed"));
        case Kind::Decoding:
            return QCoreApplication::translate("APIError", "Decoding failed: %1").arg(m_underlyingText);
        case Kind::Transport:
            return m_underlyingText;
        case Kind::InvalidURL:
            return QCoreApplication::translate("APIError", "Invalid URL");
        case Kind::Unauthorized:
            return QCoreApplication::translate("APIError", "Session expired");
        case Kind::NoData:
            return QCoreApplication::translate("APIError", "No data returned");
    }
    return {};
}

namespace {

std::optional<QString> messageIn(const QJsonObject &object, bool nested)
{
    for (const char *key : {"message", "detail", "error_description", "error"}) {
        const QJsonValue value = object.value(QLatin1StringView(key));
        if (value.isObject() && !nested) {
            if (std::optional<QString> inner = messageIn(value.toObject(), true))
                return inner;
            continue;
        }
        const QString text = value.toString().trimmed();
        // An "error" of one word is a code ("invalid_gstin"), not a sentence.
        const bool isCode = qstrcmp(key, "error") == 0 && !text.contains(u' ');
        if (!text.isEmpty() && !isCode)
            return text;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> APIError::bodyMessage(const QString &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    return document.isObject() ? messageIn(document.object(), false) : std::nullopt;
}

// ---------------------------------------------------------------------------

QString localizedDescription(const std::exception &error)
{
    if (auto *e = dynamic_cast<const APIError *>(&error))
        return e->errorDescription();
    if (auto *e = dynamic_cast<const TransportError *>(&error))
        return e->localizedDescription();
    if (auto *e = dynamic_cast<const FileError *>(&error))
        return e->localizedDescription();
    if (auto *e = dynamic_cast<const json::DecodingError *>(&error))
        return e->localizedDescription();
    if (auto *e = dynamic_cast<const json::EncodingError *>(&error))
        return e->localizedDescription();
    return QString::fromUtf8(error.what());
}

QString localizedDescription(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return localizedDescription(e);
    } catch (...) {
        return QCoreApplication::translate("APIError", "An unknown error occurred.");
    }
}
