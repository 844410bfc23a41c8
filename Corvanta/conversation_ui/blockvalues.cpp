#include "blockvalues.h"

#include <QJSValue>

namespace {

// A JS object or array arrives as a QJSValue; everything else as itself.
QVariant plain(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

template <class T>
std::optional<T> held(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<T>())
        return value.value<T>();
    return std::nullopt;
}

QVariantMap mapOf(const QVariant &value)
{
    return plain(value).toMap();
}

QVariantList listOf(const QVariant &value)
{
    const QVariant v = plain(value);
    if (v.metaType() == QMetaType::fromType<QStringList>()) {
        QVariantList out;
        for (const QString &s : v.toStringList())
            out.append(s);
        return out;
    }
    return v.toList();
}

bool present(const QVariant &value)
{
    return value.isValid() && !value.isNull();
}

QString text(const QVariantMap &map, const QString &key)
{
    return map.value(key).toString();
}

std::optional<QString> optionalText(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!present(value))
        return std::nullopt;
    return value.toString();
}

ToolStatus status(const QVariant &value)
{
    return toolStatusFromRaw(value.toString()).value_or(ToolStatus::running);
}

template <class T>
void putOptional(QVariantMap &map, const QString &key, const std::optional<T> &value)
{
    if (value)
        map.insert(key, QVariant::fromValue(*value));
}

}  // namespace

namespace blockvalues {

ToolCall toolCall(const QVariant &value)
{
    if (auto call = held<ToolCall>(value))
        return *call;
    const QVariantMap map = mapOf(value);
    return ToolCall{.id = text(map, "id"),
                    .name = text(map, "name"),
                    .rawName = text(map, "rawName"),
                    .status = status(map.value("status")),
                    .turnID = optionalText(map, "turnID")};
}

QList<ToolCall> toolCalls(const QVariant &list)
{
    QList<ToolCall> calls;
    for (const QVariant &item : listOf(list))
        calls.append(toolCall(item));
    return calls;
}

DelegateRun delegateRun(const QVariant &value)
{
    if (auto run = held<DelegateRun>(value))
        return *run;
    const QVariantMap map = mapOf(value);
    return DelegateRun{.id = text(map, "id"),
                       .parentTurnID = text(map, "parentTurnID"),
                       .label = text(map, "label"),
                       .status = status(map.value("status")),
                       .thinking = text(map, "thinking"),
                       .toolCalls = toolCalls(map.value("toolCalls"))};
}

SharedFile sharedFile(const QVariant &value)
{
    if (auto file = held<SharedFile>(value))
        return *file;
    const QVariantMap map = mapOf(value);
    return SharedFile{.id = map.value("id").toLongLong(),
                      .filename = text(map, "filename"),
                      .url = text(map, "url"),
                      .fileSizeBytes = map.value("fileSizeBytes").toLongLong(),
                      .fileType = text(map, "fileType"),
                      .turnID = optionalText(map, "turnID")};
}

ArtifactRef artifact(const QVariant &value)
{
    if (auto artifact = held<ArtifactRef>(value))
        return *artifact;
    const QVariantMap map = mapOf(value);
    return ArtifactRef{.id = text(map, "id"),
                       .title = text(map, "title"),
                       .kind = text(map, "kind"),
                       .url = optionalText(map, "url"),
                       .turnID = optionalText(map, "turnID"),
                       .fullContent = optionalText(map, "fullContent"),
                       .pdfURL = optionalText(map, "pdfURL"),
                       .docxURL = optionalText(map, "docxURL"),
                       .verificationStatus = optionalText(map, "verificationStatus")};
}

VerificationPass verificationPass(const QVariant &value)
{
    if (auto pass = held<VerificationPass>(value))
        return *pass;
    const QVariantMap map = mapOf(value);
    return VerificationPass{
        .passType = text(map, "passType"), .verdict = text(map, "verdict"), .reportText = text(map, "reportText")};
}

VerificationRun verificationRun(const QVariant &value, const QVariant &passes)
{
    VerificationRun run;
    if (auto held_ = held<VerificationRun>(value)) {
        run = *held_;
    } else {
        const QVariantMap map = mapOf(value);
        run.verificationId = text(map, "verificationId");
        run.parentTurnId = optionalText(map, "parentTurnId");
        run.status = text(map, "status");
        run.intentVerdict = optionalText(map, "intentVerdict");
        run.sourceVerdict = optionalText(map, "sourceVerdict");
        run.overallVerdict = optionalText(map, "overallVerdict");
        for (const QVariant &pass : listOf(map.value("passes")))
            run.passes.append(verificationPass(pass));
    }
    if (present(plain(passes))) {
        run.passes.clear();
        for (const QVariant &pass : listOf(passes))
            run.passes.append(verificationPass(pass));
    }
    return run;
}

ClarifyingQuestion question(const QVariant &value)
{
    if (auto q = held<ClarifyingQuestion>(value))
        return *q;
    const QVariantMap map = mapOf(value);
    QStringList options;
    for (const QVariant &option : listOf(map.value("options")))
        options.append(option.toString());
    return ClarifyingQuestion{.id = text(map, "id"),
                              .question = text(map, "question"),
                              .type = text(map, "type"),
                              .options = options,
                              .allowOther = map.value("allowOther").toBool()};
}

ClarifyingQuestionsBundle bundle(const QVariant &value)
{
    if (auto b = held<ClarifyingQuestionsBundle>(value))
        return *b;
    const QVariantMap map = mapOf(value);
    ClarifyingQuestionsBundle out;
    for (const QVariant &q : listOf(map.value("questions")))
        out.questions.append(question(q));
    out.context = text(map, "context");
    out.dismissed = map.value("dismissed").toBool();
    return out;
}

ClarifyingQuestionResponse response(const QVariant &value)
{
    if (auto r = held<ClarifyingQuestionResponse>(value))
        return *r;
    const QVariantMap map = mapOf(value);
    QStringList selected;
    for (const QVariant &option : listOf(map.value("selected")))
        selected.append(option.toString());
    return ClarifyingQuestionResponse{.id = text(map, "id"), .selected = selected, .other = optionalText(map, "other")};
}

QList<ClarifyingQuestionResponse> responses(const QVariant &list)
{
    QList<ClarifyingQuestionResponse> out;
    for (const QVariant &item : listOf(list))
        out.append(response(item));
    return out;
}

QVariantMap toMap(const ToolCall &call)
{
    QVariantMap map{{"id", call.id}, {"name", call.name}, {"rawName", call.rawName}, {"status", rawValue(call.status)}};
    putOptional(map, "turnID", call.turnID);
    return map;
}

QVariantMap toMap(const DelegateRun &run)
{
    QVariantList calls;
    for (const ToolCall &call : run.toolCalls)
        calls.append(toMap(call));
    return {{"id", run.id},
            {"parentTurnID", run.parentTurnID},
            {"label", run.label},
            {"status", rawValue(run.status)},
            {"thinking", run.thinking},
            {"toolCalls", calls}};
}

QVariantMap toMap(const SharedFile &file)
{
    QVariantMap map{{"id", file.id},
                    {"filename", file.filename},
                    {"url", file.url},
                    {"fileSizeBytes", file.fileSizeBytes},
                    {"fileType", file.fileType}};
    putOptional(map, "turnID", file.turnID);
    return map;
}

QVariantMap toMap(const ArtifactRef &artifact)
{
    QVariantMap map{{"id", artifact.id}, {"title", artifact.title}, {"kind", artifact.kind}};
    putOptional(map, "url", artifact.url);
    putOptional(map, "turnID", artifact.turnID);
    putOptional(map, "fullContent", artifact.fullContent);
    putOptional(map, "pdfURL", artifact.pdfURL);
    putOptional(map, "docxURL", artifact.docxURL);
    putOptional(map, "verificationStatus", artifact.verificationStatus);
    return map;
}

QVariantMap toMap(const VerificationRun &run)
{
    QVariantList passes;
    for (const VerificationPass &pass : run.passes)
        passes.append(
            QVariantMap{{"passType", pass.passType}, {"verdict", pass.verdict}, {"reportText", pass.reportText}});
    QVariantMap map{{"verificationId", run.verificationId}, {"status", run.status}, {"passes", passes}};
    putOptional(map, "parentTurnId", run.parentTurnId);
    putOptional(map, "intentVerdict", run.intentVerdict);
    putOptional(map, "sourceVerdict", run.sourceVerdict);
    putOptional(map, "overallVerdict", run.overallVerdict);
    return map;
}

QVariantMap toMap(const ClarifyingQuestion &question)
{
    return {{"id", question.id},
            {"question", question.question},
            {"type", question.type},
            {"options", question.options},
            {"allowOther", question.allowOther}};
}

QVariantMap toMap(const ClarifyingQuestionsBundle &bundle)
{
    QVariantList questions;
    for (const ClarifyingQuestion &q : bundle.questions)
        questions.append(toMap(q));
    return {{"questions", questions}, {"context", bundle.context}, {"dismissed", bundle.dismissed}};
}

QVariantMap toMap(const ClarifyingQuestionResponse &response)
{
    QVariantMap map{{"id", response.id}, {"selected", response.selected}};
    putOptional(map, "other", response.other);
    return map;
}

QVariantList toList(const QList<ClarifyingQuestionResponse> &responses)
{
    QVariantList out;
    for (const ClarifyingQuestionResponse &r : responses)
        out.append(toMap(r));
    return out;
}

}  // namespace blockvalues
