#include "fido2platform.h"

#include "passkeyprompt.h"
#include "webauthn.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCryptographicHash>
#include <QtConcurrent/QtConcurrentRun>

#include <fido.h>
#include <fido/es256.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace {

// An open security key, shared by the main thread (which may cancel) and the
// worker thread (which waits on the key). Closed when the last holder lets go.
struct Device {
    fido_dev_t *handle = nullptr;
    ~Device()
    {
        if (handle) {
            fido_dev_close(handle);
            fido_dev_free(&handle);
        }
    }
};

struct Opened {
    std::shared_ptr<Device> device;  // null: none could be opened
    int error = FIDO_OK;             // why, when one was found but not opened
};

// Enumerates the keys and opens the first one. Blocking: runs on a worker.
Opened openFirstDevice()
{
    constexpr size_t kMaxDevices = 16;
    fido_dev_info_t *list = fido_dev_info_new(kMaxDevices);
    if (!list)
        return {nullptr, FIDO_ERR_INTERNAL};
    size_t found = 0;
    Opened opened;
    if (fido_dev_info_manifest(list, kMaxDevices, &found) == FIDO_OK && found > 0) {
        const char *path = fido_dev_info_path(fido_dev_info_ptr(list, 0));
        auto device = std::make_shared<Device>();
        device->handle = fido_dev_new();
        if (!device->handle) {
            opened.error = FIDO_ERR_INTERNAL;
        } else if (const int rc = fido_dev_open(device->handle, path); rc != FIDO_OK) {
            fido_dev_free(&device->handle);
            opened.error = rc;
        } else {
            opened.device = std::move(device);
        }
    }
    fido_dev_info_free(&list, kMaxDevices);
    return opened;
}

template <class T, void (*Free)(T **)>
struct Freer {
    void operator()(T *p) const { Free(&p); }
};
using Cred = std::shared_ptr<fido_cred_t>;
using Assert = std::shared_ptr<fido_assert_t>;

Cred newCred()
{
    return Cred(fido_cred_new(), Freer<fido_cred_t, fido_cred_free>());
}

Assert newAssert()
{
    return Assert(fido_assert_new(), Freer<fido_assert_t, fido_assert_free>());
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

QByteArray copy(const unsigned char *data, size_t length)
{
    if (!data || length == 0)
        return {};
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(length));
}

void check(int rc)
{
    if (rc != FIDO_OK)
        throw Fido2PasskeyPlatform::errorFor(rc);
}

// The PIN as the library takes it; wiped when the ceremony is over.
struct Pin {
    QByteArray utf8;
    ~Pin() { utf8.fill('\0'); }
    const char *get() const { return utf8.isEmpty() ? nullptr : utf8.constData(); }
};

// One ceremony's dialog: shown while the object lives.
struct PromptSession {
    PasskeyPrompt &prompt;
    PromptSession(PasskeyPrompt &p, PasskeyPrompt::Ceremony ceremony) : prompt(p) { prompt.begin(ceremony); }
    ~PromptSession() { prompt.end(); }
};

QCoro::Task<std::shared_ptr<Device>> openDevice()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { fido_init(0); });
    const Opened opened = co_await QtConcurrent::run(openFirstDevice);
    if (!opened.device) {
        if (opened.error != FIDO_OK)
            throw Fido2PasskeyPlatform::errorFor(opened.error);
        throw PasskeyPlatformError::failed(PasskeyPlatformTexts::noSecurityKey());
    }
    co_return opened.device;
}

// Asks for the PIN when the key has one, then shows the touch stage and runs
// `call` on a worker. Cancel in the dialog cancels the device call.
template <class Call>
QCoro::Task<int> runOnDevice(PasskeyPrompt &prompt, std::shared_ptr<Device> device, Call call)
{
    auto pin = std::make_shared<Pin>();
    if (fido_dev_has_pin(device->handle)) {
        const std::optional<QString> entered = co_await prompt.askForPin();
        if (!entered)
            throw PasskeyPlatformError::canceled();
        pin->utf8 = entered->toUtf8();
    }
    prompt.waitForTouch([device] { fido_dev_cancel(device->handle); });
    const int rc = co_await QtConcurrent::run([device, pin, call] { return call(device->handle, pin->get()); });
    if (prompt.cancelRequested())
        throw PasskeyPlatformError::canceled();
    co_return rc;
}

}  // namespace

Fido2PasskeyPlatform::Fido2PasskeyPlatform(PasskeyPrompt &prompt) : m_prompt(prompt) {}

QCoro::Task<PasskeyCreationResult> Fido2PasskeyPlatform::createCredential(PasskeyCreationRequest request)
{
    if (m_prompt.isActive())
        throw PasskeyPlatformError::failed(
            QCoreApplication::translate("PasskeyPlatform", "Another passkey request is already in progress."));
    const std::shared_ptr<Device> device = co_await openDevice();

    const QByteArray clientData =
        webauthn::clientDataJSON(webauthn::CeremonyType::Create, request.challenge, request.origin);
    const QByteArray clientDataHash = QCryptographicHash::hash(clientData, QCryptographicHash::Sha256);
    const QByteArray rpId = request.relyingPartyId.toUtf8();
    const QByteArray userName = request.userName.toUtf8();

    Cred cred = newCred();
    if (!cred)
        throw errorFor(FIDO_ERR_INTERNAL);
    check(fido_cred_set_type(cred.get(), COSE_ES256));
    check(fido_cred_set_clientdata_hash(cred.get(), bytes(clientDataHash), size_t(clientDataHash.size())));
    check(fido_cred_set_rp(cred.get(), rpId.constData(), nullptr));
    check(fido_cred_set_user(cred.get(), bytes(request.userId), size_t(request.userId.size()), userName.constData(),
                             nullptr, nullptr));
    check(fido_cred_set_rk(cred.get(), FIDO_OPT_TRUE));
    for (const QByteArray &id : request.excludedCredentials.value_or(QList<QByteArray>()))
        check(fido_cred_exclude(cred.get(), bytes(id), size_t(id.size())));

    const PromptSession session(m_prompt, PasskeyPrompt::Ceremony::Registration);
    const auto makeCredential = [cred](fido_dev_t *dev, const char *pin) {
        return fido_dev_make_cred(dev, cred.get(), pin);
    };
    const int rc = co_await runOnDevice(m_prompt, device, makeCredential);
    check(rc);

    PasskeyCreationResult result;
    result.credentialId = copy(fido_cred_id_ptr(cred.get()), fido_cred_id_len(cred.get()));
    result.clientDataJSON = clientData;
    const char *format = fido_cred_fmt(cred.get());
    result.attestationObject = webauthn::attestationObject(
        format ? QByteArray(format) : QByteArray(),
        copy(fido_cred_authdata_raw_ptr(cred.get()), fido_cred_authdata_raw_len(cred.get())),
        copy(fido_cred_attstmt_ptr(cred.get()), fido_cred_attstmt_len(cred.get())));
    co_return result;
}

QCoro::Task<PasskeyAssertionResult> Fido2PasskeyPlatform::getAssertion(PasskeyAssertionRequest request)
{
    if (m_prompt.isActive())
        throw PasskeyPlatformError::failed(
            QCoreApplication::translate("PasskeyPlatform", "Another passkey request is already in progress."));
    const std::shared_ptr<Device> device = co_await openDevice();

    const QByteArray clientData =
        webauthn::clientDataJSON(webauthn::CeremonyType::Get, request.challenge, request.origin);
    const QByteArray clientDataHash = QCryptographicHash::hash(clientData, QCryptographicHash::Sha256);
    const QByteArray rpId = request.relyingPartyId.toUtf8();
    const QList<QByteArray> allowed = request.allowedCredentials.value_or(QList<QByteArray>());

    Assert assertion = newAssert();
    if (!assertion)
        throw errorFor(FIDO_ERR_INTERNAL);
    check(fido_assert_set_clientdata_hash(assertion.get(), bytes(clientDataHash), size_t(clientDataHash.size())));
    check(fido_assert_set_rp(assertion.get(), rpId.constData()));
    for (const QByteArray &id : allowed)
        check(fido_assert_allow_cred(assertion.get(), bytes(id), size_t(id.size())));

    const PromptSession session(m_prompt, PasskeyPrompt::Ceremony::SignIn);
    const auto getAssertion = [assertion](fido_dev_t *dev, const char *pin) {
        return fido_dev_get_assert(dev, assertion.get(), pin);
    };
    const int rc = co_await runOnDevice(m_prompt, device, getAssertion);
    check(rc);

    PasskeyAssertionResult result;
    if (fido_assert_count(assertion.get()) == 0)
        co_return result;  // no credential: PasskeyService reports it
    const fido_assert_t *a = assertion.get();
    result.credentialId = copy(fido_assert_id_ptr(a, 0), fido_assert_id_len(a, 0));
    // A key may leave the id out when the service allowed exactly one credential.
    if (result.credentialId.isEmpty() && allowed.size() == 1)
        result.credentialId = allowed.first();
    result.clientDataJSON = clientData;
    result.authenticatorData =
        webauthn::cborByteString(copy(fido_assert_authdata_ptr(a, 0), fido_assert_authdata_len(a, 0)))
            .value_or(QByteArray());
    result.signature = copy(fido_assert_sig_ptr(a, 0), fido_assert_sig_len(a, 0));
    if (const QByteArray user = copy(fido_assert_user_id_ptr(a, 0), fido_assert_user_id_len(a, 0)); !user.isEmpty())
        result.userHandle = user;
    co_return result;
}

PasskeyPlatformError Fido2PasskeyPlatform::errorFor(int fidoCode)
{
    auto failed = [](const char *text) { return PasskeyPlatformError::failed(QString::fromUtf8(text)); };
    switch (fidoCode) {
        case FIDO_ERR_KEEPALIVE_CANCEL:
        case FIDO_ERR_OPERATION_DENIED:
            return PasskeyPlatformError::canceled();
        case FIDO_ERR_CREDENTIAL_EXCLUDED:
            return failed("This security key already holds a passkey for your account.");
        case FIDO_ERR_NO_CREDENTIALS:
            return failed("This security key holds no passkey for this account.");
        case FIDO_ERR_ACTION_TIMEOUT:
        case FIDO_ERR_USER_ACTION_TIMEOUT:
            return failed("The security key was not touched in time. Try again.");
        case FIDO_ERR_PIN_INVALID:
        case FIDO_ERR_PIN_AUTH_INVALID:
            return failed("That PIN is not correct. Try again.");
        case FIDO_ERR_PIN_AUTH_BLOCKED:
            return failed("Too many wrong PINs. Unplug your security key, plug it in again and try again.");
        case FIDO_ERR_PIN_BLOCKED:
            return failed("Your security key is locked after too many wrong PINs. Reset it before using it again.");
        case FIDO_ERR_PIN_REQUIRED:
        case FIDO_ERR_PIN_NOT_SET:
        case FIDO_ERR_UV_BLOCKED:
            return failed(
                "Your security key needs a PIN for passkeys. Set one with your security key's own tool, "
                "then try again.");
        case FIDO_ERR_KEY_STORE_FULL:
            return failed("Your security key has no room for another passkey.");
        case FIDO_ERR_UNSUPPORTED_ALGORITHM:
        case FIDO_ERR_UNSUPPORTED_OPTION:
            return failed("This security key can't hold this kind of passkey.");
        case FIDO_ERR_TX:
        case FIDO_ERR_RX:
        case FIDO_ERR_RX_NOT_CBOR:
        case FIDO_ERR_RX_INVALID_CBOR:
            return failed("The security key stopped responding. Unplug it, plug it in again and try again.");
        default:
            break;
    }
    return PasskeyPlatformError::failed(
        QCoreApplication::translate("PasskeyPlatform", "The security key reported an error (%1).")
            .arg(QString::fromUtf8(fido_strerr(fidoCode))));
}
