#pragma once

// The errors of the service client.
//
// APIError is what every request operation throws; its errorDescription() is the
// text stores show as their lastError. TransportError and FileError are the
// underlying errors of a failed transfer and of an unreadable upload file; a few
// operations let them through unwrapped (see apiclient.h).

#include "json.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

#include <exception>
#include <optional>

// A transfer that failed: no network, time-out, TLS failure, cancellation, or a
// reply that was not HTTP.
class TransportError : public std::exception {
public:
    TransportError(QNetworkReply::NetworkError code, QString localizedDescription);
    static TransportError badServerResponse();

    QNetworkReply::NetworkError code() const { return m_code; }
    bool isBadServerResponse() const { return m_badServerResponse; }
    const QString &localizedDescription() const { return m_text; }
    const char *what() const noexcept override { return m_what.constData(); }

    // Our own short text for a network error code (Qt's error strings carry URLs).
    static QString describe(QNetworkReply::NetworkError code);

private:
    QNetworkReply::NetworkError m_code;
    bool m_badServerResponse = false;
    QString m_text;
    QByteArray m_what;
};

// A local file that could not be read.
class FileError : public std::exception {
public:
    FileError(QString fileName, QString reason);
    const QString &fileName() const { return m_fileName; }
    QString localizedDescription() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_fileName;
    QString m_reason;
    QByteArray m_what;
};

class APIError : public std::exception {
public:
    enum class Kind { HttpStatus, Decoding, Transport, InvalidURL, Unauthorized, NoData };

    static APIError httpStatus(int status, std::optional<QString> body);
    static APIError decoding(const json::DecodingError &error);
    static APIError transport(std::exception_ptr underlying);
    static APIError transport(const TransportError &error);
    static APIError invalidURL() { return APIError(Kind::InvalidURL); }
    static APIError unauthorized() { return APIError(Kind::Unauthorized); }
    static APIError noData() { return APIError(Kind::NoData); }

    Kind kind() const { return m_kind; }
    bool isHttpStatus(int status) const { return m_kind == Kind::HttpStatus && m_status == status; }
    int status() const { return m_status; }                         // HttpStatus only, else 0
    const std::optional<QString> &body() const { return m_body; }   // HttpStatus only
    std::exception_ptr underlying() const { return m_underlying; }  // Decoding and Transport

    // For HttpStatus the message of a JSON error body ("A GSTIN has 15 characters"),
    // else "HTTP 500: request failed" ("HTTP 404: " for an empty body): a body is
    // never shown raw. Otherwise "Decoding failed: ...", "Invalid URL", "Session
    // expired", "No data returned", or the underlying error's own text for Transport.
    QString errorDescription() const;
    // The sentence a JSON error body carries for people: "message", "detail",
    // "error_description", or an "error" that is a sentence rather than a code,
    // at the top level or one object down ({"detail": {"message": ...}}).
    static std::optional<QString> bodyMessage(const QString &body);
    const char *what() const noexcept override { return m_what.constData(); }

private:
    explicit APIError(Kind kind);
    void finish();

    Kind m_kind;
    int m_status = 0;
    std::optional<QString> m_body;
    std::exception_ptr m_underlying;
    QString m_underlyingText;
    QByteArray m_what;
};

// The text a store shows for any error: APIError's errorDescription(), else the
// error's own localized description.
QString localizedDescription(const std::exception &error);
QString localizedDescription(std::exception_ptr error);
