#include "userissue.h"

#include "activechatstore.h"
#include "apiclient.h"
#include "endpoints.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>
#include <QTimeZone>
#include <QWindow>

namespace UserIssueAPI {

Platform Platform::current()
{
    Platform platform;
    platform.release = QStringLiteral(CORVANTA_VERSION);
    platform.osVersion = QSysInfo::prettyProductName();
    platform.locale = QLocale().name();
    platform.timezone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        platform.dpr = screen->devicePixelRatio();
    if (const QWindow *window = QGuiApplication::focusWindow()) {
        platform.width = window->width();
        platform.height = window->height();
        platform.dpr = window->devicePixelRatio();
    }
    return platform;
}

UserIssueBody::Context makeContext(const SubmitInput &input, const Platform &platform)
{
    UserIssueBody::Context context;
    context.app.release = platform.release;
    context.app.env = QStringLiteral("production");
    context.os.version = platform.osVersion;
    context.os.locale = platform.locale;
    context.os.timezone = platform.timezone;
    context.viewport.w = platform.width;
    context.viewport.h = platform.height;
    context.viewport.dpr = platform.dpr;
    context.active.sessionId = input.sessionID;
    context.active.matterId = input.matterID;
    context.active.lastDocId = input.documentID;
    return context;
}

UserIssueBody makeBody(const SubmitInput &input, const Platform &platform)
{
    UserIssueBody body;
    body.description = input.description;
    body.severity = QStringLiteral("normal");
    body.sessionId = input.sessionID;
    body.turnId = input.turnID;
    body.matterId = input.matterID;
    body.documentId = input.documentID;
    body.agentType = input.agentType;
    body.pagePath = input.pagePath;
    body.context = makeContext(input, platform);
    return body;
}

QCoro::Task<UserIssueResult> submit(SubmitInput input, APIClient &api)
{
    UserIssueBody body = makeBody(input, Platform::current());
    co_return co_await Endpoints::submitUserIssue(api, std::move(body));
}

SubmitInput inputFromChat(const QString &text, const ActiveChatStore &chat, const QList<ChatSession> &sessions)
{
    SubmitInput input;
    input.description = text;
    input.sessionID = chat.sessionID();
    const QList<ChatMessage> &messages = chat.messages();
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (it->role == MessageRole::assistant) {
            input.turnID = it->turnID;
            break;
        }
    }
    if (input.sessionID) {
        for (const ChatSession &session : sessions) {
            if (session.id == *input.sessionID) {
                input.matterID = session.matterId;
                break;
            }
        }
    }
    input.agentType = QStringLiteral("varo");
    input.pagePath = QStringLiteral("chat");
    return input;
}

}  // namespace UserIssueAPI
