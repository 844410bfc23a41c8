#pragma once

// Filing an issue report: POST /api/user-issues with the user's description,
// the ids of the open conversation, its latest assistant turn and its matter,
// and a context block describing the app, the system, the window and the
// active conversation. The client sends ids, never the messages themselves.

#include "records.h"
#include "wiretypes.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class APIClient;
class ActiveChatStore;

namespace UserIssueAPI {

struct SubmitInput {
    QString description;  // as typed, untrimmed
    std::optional<QString> sessionID;
    std::optional<QString> turnID;
    std::optional<QString> matterID;
    std::optional<qint64> documentID;
    std::optional<QString> agentType;
    std::optional<QString> pagePath;
    bool operator==(const SubmitInput &) const = default;
};

// What the platform says about the app at the moment of a report.
struct Platform {
    QString release;      // the app's version
    QString osVersion;    // the system's name and version
    QString locale;       // e.g. "en_IN"
    QString timezone;     // e.g. "Asia/Kolkata"
    double width = 0;     // the focused window's size in logical pixels; 0 × 0 without one
    double height = 0;
    double dpr = 1;       // its device pixel ratio (the primary screen's without a window)

    // Read now, from the running application.
    static Platform current();
};

UserIssueBody::Context makeContext(const SubmitInput &input, const Platform &platform);
UserIssueBody makeBody(const SubmitInput &input, const Platform &platform);

// Sends one report; throws what the client throws.
QCoro::Task<UserIssueResult> submit(SubmitInput input, APIClient &api);

// The report the chat screen files in report mode: the open conversation, the
// turn of its latest assistant message, the matter the conversation list
// (`sessions`) gives it, agent "varo" and page "chat".
SubmitInput inputFromChat(const QString &text, const ActiveChatStore &chat, const QList<ChatSession> &sessions);

}  // namespace UserIssueAPI
