#pragma once

// The sign-in screen's rules and fixed texts, for QML as the singleton
// `LoginForm`: when "Sign In" may be pressed, what its label reads, when the
// error box shows, the web links, the version text.

#include "appconfig.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>

// One benefit of the branding panel: a Lucide-mapped symbol, a title and a line.
struct LoginBenefit {
    Q_GADGET
    QML_VALUE_TYPE(loginBenefit)
    Q_PROPERTY(QString icon MEMBER icon FINAL)
    Q_PROPERTY(QString title MEMBER title FINAL)
    Q_PROPERTY(QString description MEMBER description FINAL)
public:
    QString icon{};
    QString title{};
    QString description{};
    bool operator==(const LoginBenefit &) const = default;
};

class LoginForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    Q_PROPERTY(QUrl homeURL READ homeURL CONSTANT)
    Q_PROPERTY(QUrl loginURL READ loginURL CONSTANT)
    Q_PROPERTY(QString webLinkText READ webLinkText CONSTANT)
    // Which server the app talks to when it is not the built-in one, and why a
    // configured one was passed over; empty for the built-in server alone.
    Q_PROPERTY(QString serverNotice READ serverNotice CONSTANT)
    // The branding panel's four benefits, built once: a LoginBenefit each.
    Q_PROPERTY(QVariantList benefits READ benefits CONSTANT FINAL)

public:
    explicit LoginForm(QObject *parent = nullptr) : QObject(parent) {}

    // Both texts as typed (blanks count) and no sign-in running.
    Q_INVOKABLE static bool canSubmit(const QString &email, const QString &password, bool isLoading)
    {
        return !email.isEmpty() && !password.isEmpty() && !isLoading;
    }
    Q_INVOKABLE static QString submitLabel(bool isLoading);
    Q_INVOKABLE static bool showsError(const QString &lastError) { return !lastError.isEmpty(); }

    // The application's version from the build; "0.0.0" when the build names none.
    static QString appVersion();
    static QString appVersion(const QString &fromBuild)
    {
        return fromBuild.isEmpty() ? QStringLiteral("0.0.0") : fromBuild;
    }

    static QString serverNotice();
    static QString serverNotice(const AppConfig::BaseURLSetting &setting);

    static QUrl homeURL();
    static QUrl loginURL();
    static QString webLinkText();
    static const QVariantList &benefits();
};
