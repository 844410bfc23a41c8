/*
 * The non-template half of the JSON codec: key conversion, error texts, coding paths, object
 * lookup, and the step between bytes and QJsonValue. On decoding, parse() yields a value,
 * ObjectReader converts its keys once and answers lookups, and a Context chain records the
 * position so that a failure can name it. The templates in the header call into these functions,
 * and failures leave as DecodingError or EncodingError.
 */
#include "json.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

namespace json {

// ---------------------------------------------------------------------------
// Key conversions

QString convertToSnakeCase(QStringView key)
{
    // Leading and trailing underscores are set aside and put back unchanged, so "_userID_" becomes
    // "_user_id_".
    qsizetype first = 0;
    qsizetype last = key.size();
    while (first < last && key[first] == u'_')
        ++first;
    while (last > first && key[last - 1] == u'_')
        --last;
    bool hasUpper = false;
    for (qsizetype i = first; i < last && !hasUpper; ++i)
        hasUpper = key[i].isUpper();
    if (!hasUpper)
        return key.toString();

    QString out;
    out.reserve(key.size() + 4);
    out.append(key.left(first));
    for (qsizetype i = first; i < last; ++i) {
        const QChar c = key[i];
        if (c.isUpper() && i > first) {
            const QChar before = key[i - 1];
            // A word starts at a capital after a non-capital ("turnId"), and at the
            // last capital of a run that a lower-case letter follows ("myURLValue").
            const bool afterRun = before.isUpper() && i + 1 < last && key[i + 1].isLower();
            if (!before.isUpper() || afterRun)
                out.append(u'_');
        }
        out.append(c.toLower());
    }
    out.append(key.mid(last));
    return out;
}

// Joins the parts in camelCase and keeps outer underscores: "_user__id_" becomes "_userId_". A key
// with a single part comes back untouched, capitals included, so "_USER_" stays "_USER_".
QString convertFromSnakeCase(const QString &key)
{
    if (!key.contains(u'_'))
        return key;
    qsizetype first = 0;
    qsizetype last = key.size();
    while (first < last && key[first] == u'_')
        ++first;
    if (first == last)
        return key;
    // Needs no lower bound: the check above proved that a character other than an underscore
    // exists, and the loop stops there.
    while (key[last - 1] == u'_')
        --last;
    const QList<QStringView> parts = QStringView(key).sliced(first, last - first).split(u'_', Qt::SkipEmptyParts);
    if (parts.size() <= 1)
        return key;

    QString out;
    out.reserve(key.size());
    out.append(QStringView(key).left(first));
    out.append(parts.first().toString().toLower());
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // first() and sliced(1) need a non-empty part, which SkipEmptyParts guarantees even for
        // doubled underscores.
        out.append(parts[i].first().toUpper());
        out.append(parts[i].sliced(1).toString().toLower());
    }
    out.append(QStringView(key).sliced(last));
    return out;
}

// ---------------------------------------------------------------------------
// Errors

namespace {

const char *kindName(DecodingError::Kind kind)
{
    switch (kind) {
        case DecodingError::Kind::TypeMismatch:
            return "typeMismatch";
        case DecodingError::Kind::KeyNotFound:
            return "keyNotFound";
        case DecodingError::Kind::ValueNotFound:
            return "valueNotFound";
        case DecodingError::Kind::DataCorrupted:
            return "dataCorrupted";
    }
    // Reached only if the value is none of the enumerators; it keeps a defined return for that
    // case.
    return "dataCorrupted";
}

const char *foundName(const QJsonValue &value)
{
    switch (value.type()) {
        case QJsonValue::Null:
            return "null";
        case QJsonValue::Bool:
            return "bool";
        case QJsonValue::Double:
            return "number";
        case QJsonValue::String:
            return "string";
        case QJsonValue::Array:
            return "array";
        case QJsonValue::Object:
            return "dictionary";
        case QJsonValue::Undefined:
            return "nothing";
    }
    return "nothing";
}

}  // namespace

// m_what is built from description(), which reads the other three members. Members are initialized
// in declaration order, so m_what must stay declared last. Storing the bytes lets what() return a
// pointer that lasts as long as the exception.
DecodingError::DecodingError(Kind kind, QString codingPath, QString debugDescription)
    : m_kind(kind), m_path(std::move(codingPath)), m_debug(std::move(debugDescription)), m_what(description().toUtf8())
{
}

QString DecodingError::description() const
{
    // One arg() call with all values substitutes in a single pass, so a "%1" inside a path or
    // message from the data is not replaced again.
    return QStringLiteral("%1(path: \"%2\", \"%3\")").arg(QLatin1StringView(kindName(m_kind)), m_path, m_debug);
}

QString DecodingError::localizedDescription() const
{
    switch (m_kind) {
        case Kind::KeyNotFound:
        case Kind::ValueNotFound:
            return QCoreApplication::translate("DecodingError", "The data couldn't be read because it is missing.");
        case Kind::TypeMismatch:
        case Kind::DataCorrupted:
            break;
    }
    return QCoreApplication::translate("DecodingError",
                                       "The data couldn't be read because it isn't in the correct format.");
}

EncodingError::EncodingError(QString codingPath, QString debugDescription)
    : m_path(std::move(codingPath)), m_debug(std::move(debugDescription)), m_what(description().toUtf8())
{
}

QString EncodingError::description() const
{
    return QStringLiteral("invalidValue(path: \"%1\", \"%2\")").arg(m_path, m_debug);
}

QString EncodingError::localizedDescription() const
{
    return QCoreApplication::translate("EncodingError",
                                       "The data couldn't be written because it isn't in the correct format.");
}

// ---------------------------------------------------------------------------
// Context

QString Context::path() const
{
    // Collected from the innermost frame outwards, then printed in reverse. The root has no parent
    // and is left out, so a top-level error has an empty path. For "messages[2].createdAt" the
    // chain holds createdAt, 2, messages.
    QVarLengthArray<const Context *, 16> chain;
    for (const Context *c = this; c && c->m_parent; c = c->m_parent)
        chain.append(c);
    QString out;
    for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
        const Context *c = *it;
        if (c->m_index >= 0) {
            out += u'[' + QString::number(c->m_index) + u']';
        } else {
            if (!out.isEmpty())
                out += u'.';
            out += c->m_key.toString();
        }
    }
    return out;
}

// The path is spelled out before the throw, while the stack frames that the parent pointers refer
// to still exist.
void Context::fail(DecodingError::Kind kind, const QString &debugDescription) const
{
    throw DecodingError(kind, path(), debugDescription);
}

void Context::typeMismatch(const char *expected, const QJsonValue &found) const
{
    fail(DecodingError::Kind::TypeMismatch, QStringLiteral("Expected to decode %1 but found %2 instead.")
                                                .arg(QLatin1StringView(expected), QLatin1StringView(foundName(found))));
}

// ---------------------------------------------------------------------------
// ObjectReader

ObjectReader::ObjectReader(const QJsonValue &value, const Context &at) : m_at(at)
{
    if (!value.isObject())
        at.typeMismatch("Dictionary", value);
    m_object = value.toObject();
    if (at.keys() == KeyStrategy::SnakeCase) {
        m_converted.reserve(m_object.size());
        for (auto it = m_object.constBegin(); it != m_object.constEnd(); ++it)
            m_converted.append(convertFromSnakeCase(it.key()));
    }
}

QJsonValue ObjectReader::value(QAnyStringView codingKey) const
{
    if (m_at.keys() == KeyStrategy::Verbatim)
        return codingKey.visit([this](auto key) {
            if constexpr (std::is_same_v<decltype(key), QStringView> ||
                          std::is_same_v<decltype(key), QLatin1StringView>)
                return m_object.value(key);
            else
                return m_object.value(key.toString());
        });
    // If two wire keys convert to the same coding key, as "user_id" and "userId" do, the first in
    // iteration order wins.
    for (qsizetype i = 0; i < m_converted.size(); ++i)
        if (QAnyStringView::equal(m_converted[i], codingKey))
            return (m_object.constBegin() + i).value();
    return QJsonValue(QJsonValue::Undefined);
}

// ---------------------------------------------------------------------------
// Bytes

QByteArray toBytes(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // QJsonDocument holds only an object or array at its root, so a scalar is written inside an
    // array and the brackets are cut off: 3 becomes "[3]", then "3".
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.sliced(1, wrapped.size() - 2);
}

QJsonValue parse(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError)
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    // A top-level scalar ("true", "3", "\"text\"") is JSON too.
    const QByteArray trimmed = bytes.trimmed();
    // Text starting with a brace or bracket already failed as an object or array, so wrapping is
    // not tried for it.
    if (!trimmed.isEmpty() && trimmed.front() != '{' && trimmed.front() != '[') {
        QJsonParseError inner{};
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + trimmed + ']', &inner);
        // The size check rejects lists without brackets: "1,2" parses as "[1,2]" once wrapped, but
        // has two elements. The error thrown below comes from the first parse, so its offset
        // refers to the caller's bytes and not the wrapped copy.
        if (inner.error == QJsonParseError::NoError && wrapped.array().size() == 1)
            return wrapped.array().first();
    }
    throw DecodingError(DecodingError::Kind::DataCorrupted, QString(),
                        QStringLiteral("The given data was not valid JSON: %1 at offset %2.")
                            .arg(error.errorString())
                            .arg(error.offset));
}

namespace detail {

// Removes qualifiers wherever they occur, template arguments included: "QList<json::Empty>"
// becomes "QList<Empty>". The pattern is static, so it is built once.
QString unqualifiedTypeName(std::string_view pretty)
{
    QString name = QString::fromLatin1(pretty.data(), qsizetype(pretty.size()));
    static const QRegularExpression qualifier(
        QStringLiteral(R"((\(anonymous namespace\)|\{anonymous\}|[A-Za-z_][A-Za-z0-9_]*)::)"));
    name.remove(qualifier);
    return name;
}

// The path is the key the encoder last received, without an index: a NaN in a list field "scores"
// is reported as "scores".
void throwEncoding(const QString &path, const QString &debug)
{
    throw EncodingError(path, debug);
}

}  // namespace detail

}  // namespace json
