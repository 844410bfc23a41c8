#include "demoservice.h"
#include "demostate.h"
#include "wavheader.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QUuid>

namespace demo {

// The list is included twice with different meanings of DEMO_AREA: here it declares the setup
// functions, in the constructor it calls them. A new line in the list therefore needs a matching
// function, or linking fails.
#define DEMO_AREA(name) void name(State &demo);
#include "demoareas.h"
#undef DEMO_AREA

Reply error(int status, const char *code, const char *message)
{
    return Reply::json(QJsonDocument(QJsonObject{{"error", code}, {"message", message}}), status);
}

Reply json(const QJsonObject &object, int status)
{
    return Reply::json(QJsonDocument(object), status);
}

Reply json(const QJsonArray &array)
{
    return Reply::json(QJsonDocument(array));
}

// Counts back from the current UTC time: ago(4, 2, 50) goes back 4 days and then 10200 seconds.
QString ago(int days, int hours, int minutes)
{
    const QDateTime at = QDateTime::currentDateTimeUtc().addDays(-days).addSecs(-(hours * 3600 + minutes * 60));
    return at.toString(Qt::ISODateWithMs);
}

// Id128 writes the UUID as 32 hex digits, without braces or hyphens.
QString newToken(const char *prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128);
}

// Gives the first match, or -1 if there is none, so callers must test the result before using it
// as an index.
int indexOf(const QJsonArray &array, const QString &key, const QString &value)
{
    for (qsizetype i = 0; i < array.size(); ++i)
        if (array.at(i).toObject().value(key).toString() == value)
            return int(i);
    return -1;
}

State::State(standin::Server *server, const QDir &scripts) : m_server(server), m_scripts(scripts) {}

void State::route(const QByteArray &method, const QString &pattern, Handler handler)
{
    m_server->route(method, pattern, std::move(handler));
}

// The token is checked when a request comes in, not at registration, so signing in or out takes
// effect at once. The wrapper captures `this`, so the state must live as long as the server may
// call its routes.
void State::routeSignedIn(const QByteArray &method, const QString &pattern, Handler handler)
{
    m_server->route(method, pattern, [this, handler = std::move(handler)](const Request &r) {
        if (!authorised(r))
            return unauthorised();
        return handler(r);
    });
}

// An empty accessToken means no one is signed in, and then no header matches.
bool State::authorised(const Request &request) const
{
    return !accessToken.isEmpty() && request.header("authorization") == "Bearer " + accessToken.toUtf8();
}

// The counter moves on before each try and keeps its value for the next call. With pattern "x%1",
// counter 3 and "x4" taken, the result is "x5" and the counter stays at 5.
QString State::newId(int &counter, const QString &pattern, const std::function<bool(const QString &)> &taken)
{
    QString id;
    do
        id = pattern.arg(++counter);
    while (taken(id));
    return id;
}

Reply State::unauthorised() const
{
    return error(401, "token_expired", "Access token is invalid or expired");
}

QString State::url(const QString &path) const
{
    return m_server->baseUrl().toString() + path;
}

namespace {

// "4d 2h 50m" (any of the three, in that order) as the moment that long ago.
QString agoFromText(QStringView text)
{
    int parts[3] = {0, 0, 0};
    for (const QStringView token : text.split(u' ', Qt::SkipEmptyParts)) {
        // The last letter picks the slot: "2h" gives unit 1 and n 2. Units left out stay 0, and a
        // bad token is reported and skipped while the others still count.
        const qsizetype unit = QStringView(u"dhm").indexOf(token.back());
        bool ok = false;
        const int n = token.chopped(1).toInt(&ok);
        if (unit < 0 || !ok)
            qWarning("corvanta-standin: bad duration in data: %s", qPrintable(text.toString()));
        else
            parts[unit] = n;
    }
    return ago(parts[0], parts[1], parts[2]);
}

}  // namespace

// A missing file or broken JSON gives a warning and an empty object, so an area must cope with
// absent keys. Placeholders are filled in on every load, which keeps the "$ago " times relative to
// now.
QJsonObject State::load(const QString &area) const
{
    QFile file(QStringLiteral(":/standin/data/%1.json").arg(area));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("corvanta-standin: no data for the area %s", qPrintable(area));
        return {};
    }
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parsed);
    if (parsed.error != QJsonParseError::NoError)
        qWarning("corvanta-standin: %s at offset %d: %s", qPrintable(file.fileName()), int(parsed.offset),
                 qPrintable(parsed.errorString()));

    // A std::function, because the lambda has to call itself by name for nested arrays and
    // objects. Only values are replaced, never keys, and a placeholder counts only at the start of
    // a string; both prefixes are 5 characters long, hence mid(5).
    const std::function<QJsonValue(const QJsonValue &)> fill = [&](const QJsonValue &value) -> QJsonValue {
        if (value.isString()) {
            const QString text = value.toString();
            if (text.startsWith(u"$ago "))
                return agoFromText(QStringView(text).mid(5));
            if (text.startsWith(u"$url "))
                return url(text.mid(5));
            return value;
        }
        if (value.isArray()) {
            QJsonArray out;
            for (const QJsonValue &element : value.toArray())
                out.append(fill(element));
            return out;
        }
        if (value.isObject()) {
            QJsonObject out;
            const QJsonObject object = value.toObject();
            for (auto it = object.begin(); it != object.end(); ++it)
                out.insert(it.key(), fill(it.value()));
            return out;
        }
        return value;
    };
    return fill(document.object()).toObject();
}

}  // namespace demo

// The state is built in the initialiser list, so it is complete before the first area uses it.
DemoService::DemoService(standin::Server *server, const QDir &scripts, QObject *parent)
    : QObject(parent), m_state(std::make_unique<demo::State>(server, scripts))
{
#define DEMO_AREA(name) demo::name(*m_state);
#include "demoareas.h"
#undef DEMO_AREA
}

DemoService::~DemoService() = default;

void DemoService::setPace(double factor)
{
    m_state->pace = factor;
}

void DemoService::setHeartbeatInterval(std::chrono::milliseconds interval)
{
    m_state->heartbeat.setInterval(interval);
}

// ---------------------------------------------------------------------------
// Sample files

QByteArray DemoService::samplePdf(const QString &title, const QStringList &lines)
{
    // Brackets and backslashes would end or alter a PDF string, so they get a backslash: "(a)"
    // becomes "\(a\)". Anything outside printable ASCII turns into '-'.
    const auto escape = [](const QString &text) {
        QByteArray out;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == u'(' || u == u')' || u == u'\\')
                out += '\\';
            out += (u >= 0x20 && u < 0x7f) ? char(u) : '-';
        }
        return out;
    };
    // Td moves relative to the start of the previous line: the title sits at y 770, the first line
    // at 748, the next at 726. There is no page break or wrapping.
    QByteArray content = "BT /F1 18 Tf 72 770 Td (" + escape(title) + ") Tj /F1 11 Tf";
    for (const QString &line : lines)
        content += " 0 -22 Td (" + escape(line) + ") Tj";
    content += " ET";

    // An object's number is its index plus 1, and references such as "4 0 R" are written by hand,
    // so reordering the list means renumbering them.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, as the xref table needs the byte where each object
        // begins.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The count is one more than the objects, for the free entry 0. Each entry must be exactly 20
    // bytes, so the space before the newline matters.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray DemoService::silentWav(int milliseconds)
{
    constexpr int rate = 22050;
    // Widened before multiplying, so long durations do not overflow an int. 500 ms gives 11025
    // samples, or 22050 bytes at two bytes each.
    const qsizetype samples = qsizetype(rate) * milliseconds / 1000;
    return wav::file({rate, 1, wav::Format::Sample::Int16}, QByteArray(samples * 2, '\0'));
}
