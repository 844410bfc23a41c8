#pragma once

// The one JSON codec of Corvanta. Every wire type declares its fields once; the
// generic encoder and decoder below do the rest, with the key strategy chosen at
// run time.
//
// Declaring a type:
//
//     struct ResearchAck {
//         std::optional<QString> sessionId;
//         std::optional<QString> turnId;
//         static constexpr auto fields = std::tuple{
//             json::field("sessionId", &ResearchAck::sessionId),
//             json::field("turnId", &ResearchAck::turnId),
//         };
//         bool operator==(const ResearchAck &) const = default;
//     };
//
//     QJsonValue v = json::encode(ack, json::KeyStrategy::SnakeCase);   // {"session_id": ..., "turn_id": ...}
//     auto ack = json::decode<ResearchAck>(value, json::KeyStrategy::SnakeCase);  // throws json::DecodingError
//     auto ack = json::decodeBytes<ResearchAck>(replyBody);             // parses, then decodes (snake_case)
//
// The key given to json::field() is the coding key, in the program's camelCase.
// Members are declared before `fields`; the type must be default-constructible.
// Give every member a default initializer (`= {}`): GCC 12 warns about designated
// initializers that skip a member without one.
//
// Key strategies:
//   SnakeCase  encoding: the coding key goes out in snake_case ("turnId" -> "turn_id",
//              "sessionID" -> "session_id", "myURLValue" -> "my_url_value").
//              decoding: every key of the JSON object is converted from snake_case
//              and the result must equal the coding key exactly ("session_id" ->
//              "sessionId", "USER_ID" -> "userId", a key without an inner underscore
//              passes unchanged), so a coding key "sessionID" never matches "session_id".
//   Verbatim   keys go out and are matched exactly as declared.
//
// Member types understood:
//   QString, bool, int, qint64, double      strict: a number never reads as text, 3.5 never as int
//   QDateTime                               in: parseServerDate(); out: "2024-05-01T10:20:30Z" (UTC, no fraction)
//   QDate                                   a calendar date "yyyy-MM-dd", never converted across zones
//   std::optional<T>                        absent or null reads as nullopt; nullopt is left out when encoding
//   std::optional<std::optional<T>>         three states: absent (left out), null (sent as null), value
//   QList<T> (QStringList too)              a JSON array
//   QMap<QString, T>                        a JSON object; its keys are taken and written as they are
//   QJsonValue, QJsonObject, QJsonArray     passed through untouched (keys as on the wire)
//   any type with `fields`                  a nested JSON object
//   any type with a json::Coder<T> specialisation (see below)
//
// Field flags: json::field("allowOther", &Q::allowOther, json::OrDefault) reads an absent
// or null key as the member's default value instead of failing. Without the flag a
// missing key fails with keyNotFound and a null with valueNotFound; keys the type does
// not declare are ignored.
//
// Hand-written (tolerant) readers and writers specialise json::Coder:
//
//     template <> struct json::Coder<Matter> {
//         static Matter decode(const QJsonValue &value, const json::Context &at);
//         static QJsonValue encode(const Matter &matter, json::KeyStrategy keys);
//     };
//
// Either function may be left out when the type is only read or only written.
// json::ObjectReader gives such a reader the same key lookup as the generic
// decoder, and at.fail(...) raises a DecodingError at the right coding path.
//
// Errors: json::DecodingError carries its kind, the coding path ("messages[2].createdAt")
// and a debug description (for the log line: description()); localizedDescription()
// is the short text a user may see. json::EncodingError is thrown for values that
// cannot be written (a NaN or infinite double, an invalid date).

#include "serverdate.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QVarLengthArray>

#include <array>
#include <cmath>
#include <concepts>
#include <exception>
#include <limits>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace json {

enum class KeyStrategy { SnakeCase, Verbatim };

// The two key conversions.
QString convertToSnakeCase(QStringView key);
QString convertFromSnakeCase(const QString &key);  // returns `key` itself (shared) when unchanged

// ---------------------------------------------------------------------------
// Errors

class DecodingError : public std::exception {
public:
    enum class Kind { TypeMismatch, KeyNotFound, ValueNotFound, DataCorrupted };

    DecodingError(Kind kind, QString codingPath, QString debugDescription);

    Kind kind() const { return m_kind; }
    const QString &codingPath() const { return m_path; }  // "" at the top level
    const QString &debugDescription() const { return m_debug; }

    // The full printed form for logs, e.g.
    //   dataCorrupted(path: "createdAt", "Unrecognized date format: 2024-05-01")
    QString description() const;
    // The short text for users: "The data couldn't be read because it isn't in the correct format."
    QString localizedDescription() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_path;
    QString m_debug;
    QByteArray m_what;
};

class EncodingError : public std::exception {
public:
    EncodingError(QString codingPath, QString debugDescription);
    const QString &codingPath() const { return m_path; }
    const QString &debugDescription() const { return m_debug; }
    QString description() const;
    QString localizedDescription() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_path;
    QString m_debug;
    QByteArray m_what;
};

// ---------------------------------------------------------------------------
// Where a value sits while it is decoded: the key strategy and the coding path,
// kept as a chain of stack frames and only spelled out when an error is raised.

class Context {
public:
    explicit Context(KeyStrategy keys) : m_keys(keys) {}

    KeyStrategy keys() const { return m_keys; }
    Context at(QAnyStringView key) const { return Context(this, key, -1); }
    Context at(qsizetype index) const { return Context(this, {}, index); }

    QString path() const;  // "matters[2].sessions[0].lastMessageAt"
    [[noreturn]] void fail(DecodingError::Kind kind, const QString &debugDescription) const;
    [[noreturn]] void typeMismatch(const char *expected, const QJsonValue &found) const;

private:
    Context(const Context *parent, QAnyStringView key, qsizetype index)
        : m_keys(parent->m_keys), m_parent(parent), m_key(key), m_index(index)
    {
    }

    KeyStrategy m_keys;
    const Context *m_parent = nullptr;
    QAnyStringView m_key;
    qsizetype m_index = -1;
};

// ---------------------------------------------------------------------------
// Field declarations

enum FieldFlags : unsigned {
    NoFlags = 0,
    OrDefault = 1,  // absent or null keeps the member's default value
};

template <class T, class M>
struct Field {
    QLatin1StringView key;
    M T::*member;
    unsigned flags;
};

template <class T, class M>
constexpr Field<T, M> field(const char *key, M T::*member, unsigned flags = NoFlags)
{
    return {QLatin1StringView(key, qsizetype(std::char_traits<char>::length(key))), member, flags};
}

// Specialise for a hand-written reader or writer (see the top of this file).
template <class T>
struct Coder {
};

// The body type of every call without fields: "{}" out, any JSON value in.
struct Empty {
    bool operator==(const Empty &) const = default;
};
template <>
struct Coder<Empty> {
    static Empty decode(const QJsonValue &, const Context &) { return {}; }
    static QJsonValue encode(const Empty &, KeyStrategy) { return QJsonObject(); }
};

// ---------------------------------------------------------------------------
// A JSON object as a decoder sees it: keys looked up by coding key under the
// context's key strategy. Used by the generic decoder and by tolerant readers.

class ObjectReader {
public:
    // Fails with typeMismatch unless `value` is an object.
    ObjectReader(const QJsonValue &value, const Context &at);

    const QJsonObject &object() const { return m_object; }
    const Context &context() const { return m_at; }

    // The value under `codingKey`; QJsonValue::Undefined when there is none.
    QJsonValue value(QAnyStringView codingKey) const;
    bool contains(QAnyStringView codingKey) const { return !value(codingKey).isUndefined(); }

    // Required: absent fails with keyNotFound, null with valueNotFound.
    template <class U>
    U decode(QLatin1StringView codingKey) const;

private:
    QJsonObject m_object;
    const Context &m_at;
    QVarLengthArray<QString, 16> m_converted;  // snake_case only: converted keys, in iteration order
};

// ---------------------------------------------------------------------------
// Public entry points

template <class T>
QJsonValue encode(const T &value, KeyStrategy keys = KeyStrategy::SnakeCase);
template <class T>
T decode(const QJsonValue &value, KeyStrategy keys = KeyStrategy::SnakeCase);

// Parses bytes as JSON (a top-level scalar included) and decodes them.
// Text that is not JSON fails with dataCorrupted.
template <class T>
T decodeBytes(const QByteArray &bytes, KeyStrategy keys = KeyStrategy::SnakeCase);

// Compact JSON text of a value (a top-level scalar included).
QByteArray toBytes(const QJsonValue &value);
// Parses any JSON text; throws DecodingError (dataCorrupted) when it is not JSON.
QJsonValue parse(const QByteArray &bytes);

// The unqualified name of a type as the log lines print it ("HistoryResponse",
// "QList<InvoiceRow>").
template <class T>
QString typeName();

// ===========================================================================
// Implementation

namespace detail {

template <class T>
struct IsOptional : std::false_type {
};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Inner = T;
};
template <class T>
struct IsList : std::false_type {
};
template <class T>
struct IsList<QList<T>> : std::true_type {
    using Element = T;
};
template <class T>
struct IsStringMap : std::false_type {
};
template <class T>
struct IsStringMap<QMap<QString, T>> : std::true_type {
    using Value = T;
};

template <class T>
concept Declared = requires
{
    T::fields;
};
template <class T>
concept CustomDecoder = requires(const QJsonValue &v, const Context &c)
{
    {
        Coder<T>::decode(v, c)
        } -> std::convertible_to<T>;
};
template <class T>
concept CustomEncoder = requires(const T &t, KeyStrategy k)
{
    {
        Coder<T>::encode(t, k)
        } -> std::convertible_to<QJsonValue>;
};

template <class T>
constexpr std::string_view prettyTypeName()
{
    std::string_view f = __PRETTY_FUNCTION__;
    const auto start = f.find("T = ") + 4;
    auto end = f.find_first_of(";]", start);
    return f.substr(start, end - start);
}

QString unqualifiedTypeName(std::string_view pretty);
[[noreturn]] void throwEncoding(const QString &path, const QString &debug);

template <class T>
QJsonValue encodeValue(const T &value, KeyStrategy keys, QAnyStringView where);

// Snake-case names of a declared type's fields, computed once per type.
template <Declared T>
const auto &snakeNames()
{
    static const auto names = std::apply(
        [](const auto &...f) { return std::array<QString, sizeof...(f)>{convertToSnakeCase(QString(f.key))...}; },
        T::fields);
    return names;
}

template <Declared T>
QJsonObject encodeDeclared(const T &value, KeyStrategy keys)
{
    QJsonObject out;
    std::size_t i = 0;
    std::apply(
        [&](const auto &...f) {
            (
                [&] {
                    const auto &member = value.*(f.member);
                    using M = std::remove_cvref_t<decltype(member)>;
                    const std::size_t index = i++;
                    if constexpr (IsOptional<M>::value) {
                        if (!member.has_value())
                            return;
                    }
                    const QString key = keys == KeyStrategy::SnakeCase ? snakeNames<T>()[index] : QString(f.key);
                    out.insert(key, encodeValue(member, keys, f.key));
                }(),
                ...);
        },
        T::fields);
    return out;
}

template <class T>
QJsonValue encodeValue(const T &value, KeyStrategy keys, QAnyStringView where)
{
    if constexpr (CustomEncoder<T>) {
        return Coder<T>::encode(value, keys);
    } else if constexpr (std::is_same_v<T, QString>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return value;
    } else if constexpr (std::is_integral_v<T>) {
        return qint64(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            throwEncoding(where.toString(), QStringLiteral("Unable to encode %1 directly in JSON.").arg(value));
        return double(value);
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        if (!value.isValid())
            throwEncoding(where.toString(), QStringLiteral("Unable to encode an invalid date."));
        return formatServerDate(value);
    } else if constexpr (std::is_same_v<T, QDate>) {
        if (!value.isValid())
            throwEncoding(where.toString(), QStringLiteral("Unable to encode an invalid date."));
        return value.toString(u"yyyy-MM-dd");
    } else if constexpr (std::is_same_v<T, QJsonValue> || std::is_same_v<T, QJsonObject> ||
                         std::is_same_v<T, QJsonArray>) {
        return value;
    } else if constexpr (IsOptional<T>::value) {
        if (!value.has_value())
            return QJsonValue(QJsonValue::Null);  // only reached for the inner level of a three-state field
        return encodeValue(*value, keys, where);
    } else if constexpr (IsList<T>::value) {
        QJsonArray out;
        for (const auto &element : value)
            out.append(encodeValue(element, keys, where));
        return out;
    } else if constexpr (IsStringMap<T>::value) {
        QJsonObject out;
        for (auto it = value.cbegin(); it != value.cend(); ++it)
            out.insert(it.key(), encodeValue(it.value(), keys, it.key()));
        return out;
    } else if constexpr (Declared<T>) {
        return encodeDeclared(value, keys);
    } else {
        static_assert(sizeof(T) == 0, "json: no way to encode this type; declare `fields` or specialise json::Coder");
    }
}

template <class T>
T decodeValue(const QJsonValue &value, const Context &at);

template <Declared T>
T decodeDeclared(const QJsonValue &value, const Context &at)
{
    const ObjectReader in(value, at);
    T out{};
    std::apply(
        [&](const auto &...f) {
            (
                [&] {
                    auto &member = out.*(f.member);
                    using M = std::remove_cvref_t<decltype(member)>;
                    const QJsonValue v = in.value(f.key);
                    const bool missing = v.isUndefined();
                    if (missing || (v.isNull() && !std::is_same_v<M, QJsonValue>)) {
                        if constexpr (IsOptional<M>::value) {
                            if constexpr (IsOptional<typename IsOptional<M>::Inner>::value) {
                                if (!missing)
                                    member.emplace(std::nullopt);  // present as null
                            }
                            return;
                        } else {
                            if (f.flags & OrDefault)
                                return;
                            const Context child = at.at(f.key);
                            if (missing)
                                child.fail(DecodingError::Kind::KeyNotFound,
                                           QStringLiteral("No value associated with key \"%1\".").arg(f.key));
                            child.fail(DecodingError::Kind::ValueNotFound,
                                       QStringLiteral("Expected a value but found null instead."));
                        }
                    }
                    member = decodeValue<M>(v, at.at(f.key));
                }(),
                ...);
        },
        T::fields);
    return out;
}

template <class T>
T decodeValue(const QJsonValue &value, const Context &at)
{
    if constexpr (CustomDecoder<T>) {
        return Coder<T>::decode(value, at);
    } else if constexpr (std::is_same_v<T, QString>) {
        if (!value.isString())
            at.typeMismatch("String", value);
        return value.toString();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.isBool())
            at.typeMismatch("Bool", value);
        return value.toBool();
    } else if constexpr (std::is_integral_v<T>) {
        if (!value.isDouble())
            at.typeMismatch("Int", value);
        const double d = value.toDouble();
        const qint64 i = value.toInteger();
        if (double(i) != d || i < qint64(std::numeric_limits<T>::min()) ||
            (i > 0 && quint64(i) > quint64(std::numeric_limits<T>::max())))
            at.fail(DecodingError::Kind::DataCorrupted,
                    QStringLiteral("Parsed JSON number <%1> does not fit in %2.")
                        .arg(QString::number(d, 'g', 17), QLatin1StringView(sizeof(T) == 8 ? "Int64" : "Int")));
        return T(i);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.isDouble())
            at.typeMismatch("Double", value);
        return T(value.toDouble());
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        if (!value.isString())
            at.typeMismatch("String", value);
        const QString text = value.toString();
        std::optional<QDateTime> date = parseServerDate(text);
        if (!date)
            at.fail(DecodingError::Kind::DataCorrupted, QStringLiteral("Unrecognized date format: ") + text);
        return *date;
    } else if constexpr (std::is_same_v<T, QDate>) {
        if (!value.isString())
            at.typeMismatch("String", value);
        const QString text = value.toString();
        std::optional<QDate> date = parseCalendarDate(text);
        if (!date)
            at.fail(DecodingError::Kind::DataCorrupted, QStringLiteral("Unrecognized date format: ") + text);
        return *date;
    } else if constexpr (std::is_same_v<T, QJsonValue>) {
        return value;
    } else if constexpr (std::is_same_v<T, QJsonObject>) {
        if (!value.isObject())
            at.typeMismatch("Dictionary", value);
        return value.toObject();
    } else if constexpr (std::is_same_v<T, QJsonArray>) {
        if (!value.isArray())
            at.typeMismatch("Array", value);
        return value.toArray();
    } else if constexpr (IsOptional<T>::value) {
        if (value.isNull() || value.isUndefined())
            return std::nullopt;
        return decodeValue<typename IsOptional<T>::Inner>(value, at);
    } else if constexpr (IsList<T>::value) {
        if (!value.isArray())
            at.typeMismatch("Array", value);
        const QJsonArray array = value.toArray();
        T out;
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonValue element = array.at(i);
            using E = typename IsList<T>::Element;
            if (element.isNull() && !IsOptional<E>::value && !std::is_same_v<E, QJsonValue>)
                at.at(i).fail(DecodingError::Kind::ValueNotFound,
                              QStringLiteral("Expected a value but found null instead."));
            out.append(decodeValue<E>(element, at.at(i)));
        }
        return out;
    } else if constexpr (IsStringMap<T>::value) {
        if (!value.isObject())
            at.typeMismatch("Dictionary", value);
        const QJsonObject object = value.toObject();
        T out;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString key = it.key();
            out.insert(key, decodeValue<typename IsStringMap<T>::Value>(it.value(), at.at(key)));
        }
        return out;
    } else if constexpr (Declared<T>) {
        return decodeDeclared<T>(value, at);
    } else {
        static_assert(sizeof(T) == 0, "json: no way to decode this type; declare `fields` or specialise json::Coder");
    }
}

}  // namespace detail

template <class U>
U ObjectReader::decode(QLatin1StringView codingKey) const
{
    const QJsonValue v = value(codingKey);
    const Context child = m_at.at(codingKey);
    if (v.isUndefined())
        child.fail(DecodingError::Kind::KeyNotFound,
                   QStringLiteral("No value associated with key \"%1\".").arg(codingKey));
    if (v.isNull() && !std::is_same_v<U, QJsonValue> && !detail::IsOptional<U>::value)
        child.fail(DecodingError::Kind::ValueNotFound, QStringLiteral("Expected a value but found null instead."));
    return detail::decodeValue<U>(v, child);
}

template <class T>
QJsonValue encode(const T &value, KeyStrategy keys)
{
    return detail::encodeValue(value, keys, QAnyStringView());
}

template <class T>
T decode(const QJsonValue &value, KeyStrategy keys)
{
    const Context top(keys);
    if (value.isNull() && !detail::IsOptional<T>::value && !std::is_same_v<T, QJsonValue> && !detail::CustomDecoder<T>)
        top.fail(DecodingError::Kind::ValueNotFound, QStringLiteral("Expected a value but found null instead."));
    return detail::decodeValue<T>(value, top);
}

template <class T>
T decodeBytes(const QByteArray &bytes, KeyStrategy keys)
{
    return decode<T>(parse(bytes), keys);
}

template <class T>
QString typeName()
{
    static const QString name = detail::unqualifiedTypeName(detail::prettyTypeName<T>());
    return name;
}

}  // namespace json
