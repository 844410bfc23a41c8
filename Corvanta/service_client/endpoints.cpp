/*
 * Maps each service call to a path, an HTTP method, a body and a reply type, and leaves sending
 * and decoding to APIClient. No state is kept here; the client is held by reference, so it must
 * outlive the returned task. Calls with an identifier in the path are coroutines that run it
 * through segment(), while the others hand back the client's task directly. Bodies and identifiers
 * come in by value, so a coroutine owns them across its suspension.
 */
#include "endpoints.h"

namespace Endpoints {

namespace {

// Takes one identifier, not a whole path: a slash inside it is encoded, so "a/b" becomes "a%2Fb"
// and stays one segment.
QString segment(const QString &id)
{
    return APIClient::pathSegment(id);
}

}  // namespace

// ---------------------------------------------------------------------------
// Accounts and passkeys

QCoro::Task<LoginResponse> login(APIClient &api, LoginRequest body)
{
    return api.request<LoginResponse>(QStringLiteral("/api/auth/login"), "POST", std::move(body));
}

// Sent at most once: a refresh token is spent by its first use, so a copy that Qt
// sent again by itself would be refused and end the session.
QCoro::Task<RefreshResponse> refresh(APIClient &api, RefreshRequest body)
{
    APIClient::Options options;
    options.sendOnce = true;
    return api.request<RefreshResponse>(QStringLiteral("/api/auth/refresh"), "POST", std::move(body),
                                        std::move(options));
}

// The empty string map stands for a JSON object without members; the encoder writes it as "{}".
QCoro::Task<void> logout(APIClient &api)
{
    return api.requestNoContent(QStringLiteral("/api/auth/logout"), "POST", QMap<QString, QString>());
}

// An optional member of a declared type that holds no value is left out of the JSON, so an unset
// field is not the same as one sent as null.
QCoro::Task<ProfileUpdateResponse> updateProfile(APIClient &api, ProfileUpdatePatch patch)
{
    return api.request<ProfileUpdateResponse>(QStringLiteral("/api/auth/profile"), "PATCH", std::move(patch));
}

// The last argument differs between the uploads, "file" here and "audio" in transcribe(), so it
// cannot be shared between them.
QCoro::Task<ProfilePictureResponse> uploadProfilePicture(APIClient &api, QString filePath)
{
    return api.upload<ProfilePictureResponse>(QStringLiteral("/api/auth/profile/picture"), std::move(filePath),
                                              QStringLiteral("file"));
}

QCoro::Task<PasskeyCredentialList> listPasskeys(APIClient &api)
{
    return api.request<PasskeyCredentialList>(QStringLiteral("/api/auth/webauthn/credentials"), "GET");
}

QCoro::Task<void> deletePasskey(APIClient &api, QString credentialId)
{
    // Awaiting here, rather than returning the client's task, keeps segment() inside the
    // coroutine. An exception raised while the path is built is then stored in the task and
    // surfaces where the caller awaits it; in a plain forwarding function it would leave the call
    // itself. The other calls with an identifier in the path follow the same pattern.
    co_await api.requestNoContent(QStringLiteral("/api/auth/webauthn/credentials/") + segment(credentialId), "DELETE");
}

// First half of a registration: the challenge returned here has to be answered by the
// authenticator before passkeyRegisterVerify() can be called.
QCoro::Task<PasskeyRegisterChallenge> passkeyRegisterOptions(APIClient &api)
{
    return api.request<PasskeyRegisterChallenge>(QStringLiteral("/api/auth/webauthn/register/options"), "POST",
                                                 PasskeyEmptyBody());
}

QCoro::Task<PasskeyRegisterVerifyResponse> passkeyRegisterVerify(APIClient &api, PasskeyRegisterVerifyBody body)
{
    // WebAuthn defines its own camelCase names, and the default strategy would rewrite them:
    // "rawId" would go out as "raw_id" and "clientDataJSON" as "client_data_json". Verbatim sends
    // the declared keys unchanged. Only the encoder is set, so the option does not touch how the
    // reply is read.
    return api.request<PasskeyRegisterVerifyResponse>(QStringLiteral("/api/auth/webauthn/register/verify"), "POST",
                                                      std::move(body), {.encoder = json::KeyStrategy::Verbatim});
}

// First half of a passkey sign-in; its challenge is answered through passkeyAuthenticateVerify().
// This body uses the default key strategy, unlike the one of the second half.
QCoro::Task<PasskeyAuthChallenge> passkeyAuthenticateOptions(APIClient &api, PasskeyAuthOptionsBody body)
{
    return api.request<PasskeyAuthChallenge>(QStringLiteral("/api/auth/webauthn/authenticate/options"), "POST",
                                             std::move(body));
}

// Gives the same reply type as login(), so a caller can continue in the same way after either kind
// of sign-in.
QCoro::Task<LoginResponse> passkeyAuthenticateVerify(APIClient &api, PasskeyAuthVerifyBody body)
{
    return api.request<LoginResponse>(QStringLiteral("/api/auth/webauthn/authenticate/verify"), "POST", std::move(body),
                                      {.encoder = json::KeyStrategy::Verbatim});
}

// ---------------------------------------------------------------------------
// Research chat and the conversation list

// Sent at most once: the request carries nothing the service could tell a copy
// by, and a copy would start the same research twice (a new conversation twice).
QCoro::Task<ResearchAck> research(APIClient &api, ResearchRequest body)
{
    APIClient::Options options;
    options.sendOnce = true;
    return api.request<ResearchAck>(QStringLiteral("/api/research"), "POST", std::move(body), std::move(options));
}

QCoro::Task<void> deleteConversation(APIClient &api, QString sessionId)
{
    co_await api.requestNoContent(QStringLiteral("/api/conversations/session/") + segment(sessionId), "DELETE");
}

QCoro::Task<void> sendFeedback(APIClient &api, FeedbackRequest body)
{
    return api.requestNoContent(QStringLiteral("/api/feedback"), "POST", std::move(body));
}

QCoro::Task<BoardResponse> mattersBoard(APIClient &api)
{
    // Query values are text, hence "200" and not a number. The braced options work because this
    // function is not a coroutine; with co_await they would first need a named variable, as
    // conversationHistory() does for GCC 12.
    return api.request<BoardResponse>(QStringLiteral("/api/matters/board"), "GET",
                                      {.query = {{QStringLiteral("agent_type"), QStringLiteral("varo")},
                                                 {QStringLiteral("unassigned_limit"), QStringLiteral("200")}}});
}

// ---------------------------------------------------------------------------
// Announcements

QCoro::Task<void> dismissAnnouncement(APIClient &api, QString announcementId)
{
    // Only the identifier goes through segment(); the slashes of the fixed parts must stay
    // unencoded to separate the path.
    co_await api.requestNoContent(
        QStringLiteral("/api/announcements/") + segment(announcementId) + QStringLiteral("/dismiss"), "POST",
        json::Empty());
}

// ---------------------------------------------------------------------------
// Matters and vault

QCoro::Task<void> renameMatter(APIClient &api, QString matterId, MatterRenamePatch body)
{
    co_await api.requestNoContent(QStringLiteral("/api/matters/") + segment(matterId), "PUT", std::move(body));
}

QCoro::Task<void> deleteMatter(APIClient &api, QString matterId)
{
    co_await api.requestNoContent(QStringLiteral("/api/matters/") + segment(matterId), "DELETE");
}

// The matter in the path is the one merged into; what is merged comes from the body.
QCoro::Task<void> mergeMatter(APIClient &api, QString intoMatterId, MatterMergeRequest body)
{
    co_await api.requestNoContent(QStringLiteral("/api/matters/") + segment(intoMatterId) + QStringLiteral("/merge"),
                                  "POST", std::move(body));
}

QCoro::Task<void> assignToMatter(APIClient &api, QString matterId, MatterAssignRequest body)
{
    co_await api.requestNoContent(QStringLiteral("/api/matters/") + segment(matterId) + QStringLiteral("/sessions"),
                                  "POST", std::move(body));
}

QCoro::Task<void> unassignFromMatter(APIClient &api, QString matterId, QString sessionId)
{
    // Each identifier is encoded on its own: "m1" and "s/2" give "/api/matters/m1/sessions/s%2F2",
    // so neither can shift the other's place in the path.
    co_await api.requestNoContent(
        QStringLiteral("/api/matters/") + segment(matterId) + QStringLiteral("/sessions/") + segment(sessionId),
        "DELETE");
}

QCoro::Task<void> deleteVaultFile(APIClient &api, QString fileId)
{
    co_await api.requestNoContent(QStringLiteral("/api/vault/files/") + segment(fileId), "DELETE");
}

// Hands the reply back as a RawReply, without decoding it into a wire type.
QCoro::Task<APIClient::RawReply> vaultFileContent(APIClient &api, QString fileId)
{
    co_return co_await api.getData(QStringLiteral("/api/vault/files/") + segment(fileId) + QStringLiteral("/content"));
}

// ---------------------------------------------------------------------------
// Usage, billing, invoices, referrals

QCoro::Task<UsageResponse> usage(APIClient &api)
{
    return api.request<UsageResponse>(QStringLiteral("/api/account/usage"), "GET");
}

QCoro::Task<QList<InvoiceRow>> invoices(APIClient &api)
{
    // The limit is fixed and no further page is requested, so a caller cannot reach rows beyond
    // what this one reply holds.
    return api.request<QList<InvoiceRow>>(QStringLiteral("/api/account/invoices"), "GET",
                                          {.query = {{QStringLiteral("limit"), QStringLiteral("50")}}});
}

QCoro::Task<BillingDetailsResponse> billingDetails(APIClient &api)
{
    return api.request<BillingDetailsResponse>(QStringLiteral("/api/account/billing-details"), "GET");
}

// The reply has the type billingDetails() returns, so the same handling can take the details after
// a save.
QCoro::Task<BillingDetailsResponse> saveBillingDetails(APIClient &api, BillingDetailsPatch patch)
{
    return api.request<BillingDetailsResponse>(QStringLiteral("/api/account/billing-details"), "PATCH",
                                               std::move(patch));
}

QCoro::Task<RedeemResp> redeemReferralCode(APIClient &api, RedeemBody body)
{
    return api.request<RedeemResp>(QStringLiteral("/api/referrals/redeem-code"), "POST", std::move(body));
}

// ---------------------------------------------------------------------------
// Voice, assistance

QCoro::Task<TranscribeResponse> transcribe(APIClient &api, QString audioFilePath)
{
    return api.upload<TranscribeResponse>(QStringLiteral("/api/voice/transcribe"), std::move(audioFilePath),
                                          QStringLiteral("audio"));
}

// JSON goes out but the reply is not decoded as JSON; the caller gets the raw reply, its
// "X-Spoken-Text" header included.
QCoro::Task<APIClient::RawReply> speak(APIClient &api, SpeakRequest body)
{
    return api.postForData(QStringLiteral("/api/voice/speak"), std::move(body));
}

QCoro::Task<UserIssueResult> submitUserIssue(APIClient &api, UserIssueBody body)
{
    return api.request<UserIssueResult>(QStringLiteral("/api/user-issues"), "POST", std::move(body));
}

}  // namespace Endpoints
