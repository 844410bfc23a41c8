/*
 * Turns whatever QML hands a block into JSON keyed by field names, which the header's read() then
 * decodes into a model type. Conversion recurses through maps and lists, so a held model value may
 * sit at any depth of a plain structure. verificationRun() builds on the same path to merge a run
 * with separately supplied passes.
 */
#include "blockvalues.h"

#include <QJSValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBlocks, CORVANTA_APP_ID ".chat.blocks")

namespace {

// The value types a QVariant may hold in place of a map.
template <class T, class... Rest>
std::optional<QJsonValue> encodeHeld(const QVariant &value)
{
    // Only an exact type match counts, with no QVariant conversion, so a plain map falls through
    // every candidate and ends as nullopt.
    if (value.metaType() == QMetaType::fromType<T>())
        return json::encode(value.value<T>(), json::KeyStrategy::Verbatim);
    if constexpr (sizeof...(Rest) > 0)
        return encodeHeld<Rest...>(value);
    else
        return std::nullopt;
}

bool present(const QVariant &value)
{
    return value.isValid() && !value.isNull();
}

}  // namespace

namespace blockvalues {

QJsonValue detail::toJson(const QVariant &input)
{
    // A JS object or array arrives as a QJSValue; everything else as itself.
    const QVariant value =
        input.metaType() == QMetaType::fromType<QJSValue>() ? input.value<QJSValue>().toVariant() : input;
    if (!present(value))
        return QJsonValue::Null;
    if (auto held = encodeHeld<ToolCall, DelegateRun, SharedFile, ArtifactRef, VerificationPass, VerificationRun,
                               ClarifyingQuestion, ClarifyingQuestionsBundle, ClarifyingQuestionResponse>(value))
        return *held;
    switch (value.metaType().id()) {
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            QJsonObject object;
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                const QJsonValue element = toJson(it.value());
                // An absent key lets an optional field read as unset: {a: null, b: 1} becomes {b:
                // 1}.
                if (!element.isNull())
                    object.insert(it.key(), element);
            }
            return object;
        }
        case QMetaType::QVariantList: {
            QJsonArray array;
            // Nulls stay here, unlike in maps, so [1, null] keeps its two entries and later
            // positions don't shift.
            for (const QVariant &element : value.toList())
                array.append(toJson(element));
            return array;
        }
        case QMetaType::QStringList:
            return QJsonArray::fromStringList(value.toStringList());
        default:
            return QJsonValue::fromVariant(value);
    }
}

void detail::unreadable(const QString &typeName, const json::DecodingError &error)
{
    qCWarning(lcBlocks, "block value unreadable type=%s path=%s", qUtf8Printable(typeName),
              qUtf8Printable(error.codingPath()));
}

VerificationRun verificationRun(const QVariant &value, const QVariant &passes)
{
    VerificationRun run = read<VerificationRun>(value);
    // An empty list is not null, so it clears the run's own passes, while an omitted argument
    // keeps them.
    if (!detail::toJson(passes).isNull())
        run.passes = readList<VerificationPass>(passes);
    return run;
}

}  // namespace blockvalues
