/*
 * Swaps itself in as Qt's message handler when constructed and puts the earlier handler back when
 * destroyed. Qt takes a plain function there, so the static handle() reaches its object through
 * s_current, which has room for one capture at a time.
 */
#pragma once

// Records the log lines of chosen categories while it lives, as
// "<level>: <message>"; lines of other categories go to the previous handler.
// No categories: every line, Qt's own included.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogCapture {
public:
    explicit LogCapture(QList<QByteArray> categories) : m_categories(std::move(categories))
    {
        // Set before the handler is installed, so that handle() finds its object from the first
        // message on.
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        LogCapture *self = s_current;
        // A category must match in full: "app" does not take in "app.net". A captured line stops
        // here and is not passed on.
        if (self && (self->m_categories.isEmpty() ||
                     (context.category && self->m_categories.contains(QByteArray(context.category))))) {
            self->m_lines.append(QString::fromLatin1(level(type)) + QStringLiteral(": ") + message);
            return;
        }
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }
    static const char *level(QtMsgType type)
    {
        // A critical message is recorded as "error", so a test expects "error: text" for
        // qCritical.
        switch (type) {
            case QtDebugMsg:
                return "debug";
            case QtInfoMsg:
                return "info";
            case QtWarningMsg:
                return "warning";
            case QtCriticalMsg:
                return "error";
            case QtFatalMsg:
                return "fatal";
        }
        return "?";
    }

    static inline LogCapture *s_current = nullptr;
    QList<QByteArray> m_categories;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};
