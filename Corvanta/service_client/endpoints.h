#pragma once

// Every endpoint of the service as one typed call, as the stores make them:
//
//     const LoginRequest body{.email = email, .password = password};
//     LoginResponse reply = co_await Endpoints::login(api, body);
//     auto board = co_await Endpoints::mattersBoard(api);
//     auto matters = co_await Endpoints::listMatters<MattersListResponseOf<Matter>>(api);
//
// (Bodies go into a named variable first: see the note on GCC 12 in apiclient.h.)
//
// Every call allows one token refresh and one repeat after a 401. Identifiers go
// into the path as one percent-encoded segment; an empty id, "." or ".." fails with
// APIError::invalidURL before anything is sent. The calls that return the data
// model's shared records are templates over the reply type.

#include "apiclient.h"
#include "wiretypes.h"

#include <QCoroTask>

#include <optional>

namespace Endpoints {

// Accounts and passkeys
QCoro::Task<LoginResponse> login(APIClient &api, LoginRequest body);
QCoro::Task<RefreshResponse> refresh(APIClient &api, RefreshRequest body);
QCoro::Task<void> logout(APIClient &api);  // body "{}"
QCoro::Task<ProfileUpdateResponse> updateProfile(APIClient &api, ProfileUpdatePatch patch);
QCoro::Task<ProfilePictureResponse> uploadProfilePicture(APIClient &api, QString filePath);
QCoro::Task<PasskeyCredentialList> listPasskeys(APIClient &api);
QCoro::Task<void> deletePasskey(APIClient &api, QString credentialId);
QCoro::Task<PasskeyRegisterChallenge> passkeyRegisterOptions(APIClient &api);
QCoro::Task<PasskeyRegisterVerifyResponse> passkeyRegisterVerify(APIClient &api, PasskeyRegisterVerifyBody body);
QCoro::Task<PasskeyAuthChallenge> passkeyAuthenticateOptions(APIClient &api, PasskeyAuthOptionsBody body);
QCoro::Task<LoginResponse> passkeyAuthenticateVerify(APIClient &api, PasskeyAuthVerifyBody body);

// Research chat and the conversation list
QCoro::Task<ResearchAck> research(APIClient &api, ResearchRequest body);  // questions and clarifying answers
template <class Reply>                                                    // HistoryResponseOf<HistoryMessage>
QCoro::Task<Reply> conversationHistory(APIClient &api, QString sessionId);
QCoro::Task<void> deleteConversation(APIClient &api, QString sessionId);
QCoro::Task<void> sendFeedback(APIClient &api, FeedbackRequest body);
template <class Reply>  // StageResponse; the "session_id" field is sent only with a session id
QCoro::Task<Reply> stageDocument(APIClient &api, QString filePath, std::optional<QString> sessionId);
QCoro::Task<BoardResponse> mattersBoard(APIClient &api);

// Announcements
template <class Reply>  // AnnouncementsResponseOf<Announcement>
QCoro::Task<Reply> activeAnnouncements(APIClient &api);
QCoro::Task<void> dismissAnnouncement(APIClient &api, QString announcementId);  // body "{}"

// Matters and vault
template <class Reply>  // MattersListResponseOf<Matter>
QCoro::Task<Reply> listMatters(APIClient &api);
template <class Reply>  // MatterCreateResponseOf<Matter>
QCoro::Task<Reply> createMatter(APIClient &api, MatterCreateRequest body);
QCoro::Task<void> renameMatter(APIClient &api, QString matterId, MatterRenamePatch body);
QCoro::Task<void> deleteMatter(APIClient &api, QString matterId);
QCoro::Task<void> mergeMatter(APIClient &api, QString intoMatterId, MatterMergeRequest body);
QCoro::Task<void> assignToMatter(APIClient &api, QString matterId, MatterAssignRequest body);
QCoro::Task<void> unassignFromMatter(APIClient &api, QString matterId, QString sessionId);
template <class Reply>  // VaultListResponseOf<VaultDocument>
QCoro::Task<Reply> vaultFiles(APIClient &api);
QCoro::Task<void> deleteVaultFile(APIClient &api, QString fileId);
QCoro::Task<APIClient::RawReply> vaultFileContent(APIClient &api, QString fileId);

// Usage, billing, invoices, referrals
QCoro::Task<UsageResponse> usage(APIClient &api);
QCoro::Task<QList<InvoiceRow>> invoices(APIClient &api);  // the latest 50
QCoro::Task<BillingDetailsResponse> billingDetails(APIClient &api);
QCoro::Task<BillingDetailsResponse> saveBillingDetails(APIClient &api, BillingDetailsPatch patch);
template <class Reply>  // ReferrerSummary
QCoro::Task<Reply> referralSummary(APIClient &api);
QCoro::Task<RedeemResp> redeemReferralCode(APIClient &api, RedeemBody body);

// Voice
QCoro::Task<TranscribeResponse> transcribe(APIClient &api, QString audioFilePath);
QCoro::Task<APIClient::RawReply> speak(APIClient &api, SpeakRequest body);  // audio bytes, header "X-Spoken-Text"

// Assistance and issue reports
template <class Reply>  // QList<SkillCategory>
QCoro::Task<Reply> skillsCatalog(APIClient &api);
QCoro::Task<UserIssueResult> submitUserIssue(APIClient &api, UserIssueBody body);

// ---------------------------------------------------------------------------

template <class Reply>
QCoro::Task<Reply> conversationHistory(APIClient &api, QString sessionId)
{
    const QString path = QStringLiteral("/api/conversations/session/") + APIClient::pathSegment(sessionId);
    // Built first: GCC 12 cannot keep a braced list inside a co_await expression.
    APIClient::Options options;
    options.query.append({QStringLiteral("agent_type"), QStringLiteral("varo")});
    co_return co_await api.request<Reply>(path, "GET", std::move(options));
}

template <class Reply>
QCoro::Task<Reply> stageDocument(APIClient &api, QString filePath, std::optional<QString> sessionId)
{
    APIClient::FormFields fields;
    if (sessionId)
        fields.append({QStringLiteral("session_id"), *sessionId});
    co_return co_await api.upload<Reply>(QStringLiteral("/api/documents/stage"), filePath, QStringLiteral("file"),
                                         fields);
}

template <class Reply>
QCoro::Task<Reply> activeAnnouncements(APIClient &api)
{
    return api.request<Reply>(QStringLiteral("/api/announcements/active"), "GET");
}

template <class Reply>
QCoro::Task<Reply> listMatters(APIClient &api)
{
    return api.request<Reply>(QStringLiteral("/api/matters"), "GET");
}

template <class Reply>
QCoro::Task<Reply> createMatter(APIClient &api, MatterCreateRequest body)
{
    return api.request<Reply>(QStringLiteral("/api/matters"), "POST", std::move(body));
}

template <class Reply>
QCoro::Task<Reply> vaultFiles(APIClient &api)
{
    return api.request<Reply>(QStringLiteral("/api/vault/files"), "GET");
}

template <class Reply>
QCoro::Task<Reply> referralSummary(APIClient &api)
{
    return api.request<Reply>(QStringLiteral("/api/referrals/me"), "GET");
}

template <class Reply>
QCoro::Task<Reply> skillsCatalog(APIClient &api)
{
    return api.request<Reply>(QStringLiteral("/api/skills-catalog"), "GET");
}

}  // namespace Endpoints
