/*
 * Stores, reads and deletes one text per account through QtKeychain jobs wrapped as coroutines.
 * Each operation configures a job with makeJob(), awaits it in run(), then inspects the job's
 * error, so the job must outlive its finished signal.
 */
#include "keychain.h"

#include <qt6keychain/keychain.h>
#include <QCoroSignal>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringDecoder>

#include <memory>

Q_LOGGING_CATEGORY(lcKeychain, CORVANTA_APP_ID ".keychain")

namespace {

// The coroutine may resume from inside the job's own signal, where a direct delete would destroy
// the sender.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

template <class Job>
std::unique_ptr<Job, DeleteLater> makeJob(const QString &account)
{
    std::unique_ptr<Job, DeleteLater> job(new Job(Keychain::service()));
    // The unique_ptr owns the job; with auto-deletion left on, QtKeychain would schedule a
    // deletion of its own.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

QString &lastFailureText()
{
    static QString text;
    return text;
}

void noteFailure(const QKeychain::Job &job)
{
    // Overwrites the previous text; a later success does not clear it.
    lastFailureText() = job.errorString();
}

// Starts the job and waits for its finished signal.
QCoro::Task<void> run(QKeychain::Job *job)
{
    // Set up before start(), so the signal cannot come before anything waits for it.
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await finished;
}

}  // namespace

namespace Keychain {

QString service()
{
    const QString base = QStringLiteral(CORVANTA_APP_ID);
    const QString chosen = qEnvironmentVariable("CORVANTA_KEYCHAIN_SERVICE");
    if (chosen.isEmpty())
        return base;
    static const QRegularExpression suffix(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-][A-Za-z0-9_.-]{0,63}")));
    // With the base "app.corvanta.desktop", "app.corvanta.desktop.demo" passes with the suffix
    // "demo"; "app.corvanta.desktop..x" fails, as a suffix may not begin with a dot.
    if (chosen.startsWith(base + u'.') && suffix.match(QStringView(chosen).mid(base.size() + 1)).hasMatch())
        return chosen;
    // Every job asks for the service name, so the flag keeps the warning to one line.
    static bool told = false;
    if (!told) {
        told = true;
        qCWarning(lcKeychain, "CORVANTA_KEYCHAIN_SERVICE is not %s.<suffix>: using %s", CORVANTA_APP_ID,
                  CORVANTA_APP_ID);
    }
    return base;
}

QString lastFailure()
{
    return lastFailureText();
}

// The arguments are taken by value so that they live in the coroutine frame across the wait.
QCoro::Task<void> save(QString value, QString account)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(account);
    job->setBinaryData(value.toUtf8());
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) {
        qCWarning(lcKeychain, "keychain save failed account=%s error=%d", qUtf8Printable(account), int(job->error()));
        noteFailure(*job);
    }
}

QCoro::Task<std::optional<QString>> load(QString account)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(account);
    co_await run(job.get());
    // A missing item is an ordinary result, so it is neither logged nor noted as a failure.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError) {
        qCWarning(lcKeychain, "keychain load failed account=%s error=%d", qUtf8Printable(account), int(job->error()));
        noteFailure(*job);
        co_return std::nullopt;
    }
    const QByteArray bytes = job->binaryData();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens in this conversion to QString, so hasError() means something only
    // afterwards.
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        qCWarning(lcKeychain, "keychain item is not UTF-8 account=%s", qUtf8Printable(account));
        co_return std::nullopt;
    }
    // Keeps a stored empty text a non-null string.
    if (text.isNull())
        text = QLatin1StringView("");
    co_return text;
}

QCoro::Task<void> remove(QString account)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(account);
    co_await run(job.get());
    // An item already gone is the wanted outcome.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        qCWarning(lcKeychain, "keychain delete failed account=%s error=%d", qUtf8Printable(account), int(job->error()));
}

}  // namespace Keychain
