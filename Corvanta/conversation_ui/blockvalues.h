#pragma once

// The values the blocks are given from QML, read back into the model's types.
//
// A block's input may be the value itself (a ToolCall, ArtifactRef … held in a
// QVariant, as the chat store's list roles hand them out) or a plain map or
// JavaScript object with the same field names ("rawName", "pdfURL",
// "fileSizeBytes", "allowOther" …). Optional fields are absent when the key is
// missing, undefined or null. Lists are QVariantLists (or JS arrays) of either.

#include "chatmessage.h"

#include <QList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace blockvalues {

ToolCall toolCall(const QVariant &value);
QList<ToolCall> toolCalls(const QVariant &list);
DelegateRun delegateRun(const QVariant &value);
SharedFile sharedFile(const QVariant &value);
ArtifactRef artifact(const QVariant &value);
VerificationPass verificationPass(const QVariant &value);
// The run; `passes` replaces the run's own passes when given (the chat store
// hands them out as a separate list).
VerificationRun verificationRun(const QVariant &value, const QVariant &passes = {});
ClarifyingQuestion question(const QVariant &value);
ClarifyingQuestionsBundle bundle(const QVariant &value);
ClarifyingQuestionResponse response(const QVariant &value);
QList<ClarifyingQuestionResponse> responses(const QVariant &list);

// Maps with the same field names, for QML and for tests; absent optionals are left out.
QVariantMap toMap(const ToolCall &call);
QVariantMap toMap(const DelegateRun &run);
QVariantMap toMap(const SharedFile &file);
QVariantMap toMap(const ArtifactRef &artifact);
QVariantMap toMap(const VerificationRun &run);
QVariantMap toMap(const ClarifyingQuestion &question);
QVariantMap toMap(const ClarifyingQuestionsBundle &bundle);
QVariantMap toMap(const ClarifyingQuestionResponse &response);
QVariantList toList(const QList<ClarifyingQuestionResponse> &responses);

}  // namespace blockvalues
