#include "passkeyplatform.h"

#include <QCoreApplication>

#ifdef CORVANTA_HAVE_FIDO2
#include "fido2platform.h"
#endif

PasskeyPlatformError::PasskeyPlatformError(Code code, QString text)
    : m_code(code), m_text(std::move(text)), m_what(m_text.toUtf8())
{
}

PasskeyPlatformError PasskeyPlatformError::canceled()
{
    return PasskeyPlatformError(Code::Canceled,
                                QCoreApplication::translate("PasskeyPlatform", "The request was cancelled."));
}

PasskeyPlatformError PasskeyPlatformError::failed(QString localizedDescription)
{
    return PasskeyPlatformError(Code::Failed, std::move(localizedDescription));
}

QCoro::Task<PasskeyCreationResult> UnavailablePasskeyPlatform::createCredential(PasskeyCreationRequest)
{
    throw PasskeyPlatformError::failed(m_reason);
    co_return {};
}

QCoro::Task<PasskeyAssertionResult> UnavailablePasskeyPlatform::getAssertion(PasskeyAssertionRequest)
{
    throw PasskeyPlatformError::failed(m_reason);
    co_return {};
}

namespace PasskeyPlatformTexts {

QString notBuilt()
{
    return QCoreApplication::translate(
        "PasskeyPlatform",
        "This copy of Corvanta was built without security key support, so passkeys can't be used here. "
        "Keep signing in with your password.");
}

QString noSecurityKey()
{
    return QCoreApplication::translate("PasskeyPlatform",
                                       "No security key found. Plug in your security key and try again.");
}

}  // namespace PasskeyPlatformTexts

bool hasSecurityKeySupport()
{
#ifdef CORVANTA_HAVE_FIDO2
    return true;
#else
    return false;
#endif
}

std::unique_ptr<PasskeyPlatform> makePasskeyPlatform(PasskeyPrompt &prompt)
{
#ifdef CORVANTA_HAVE_FIDO2
    return std::make_unique<Fido2PasskeyPlatform>(prompt);
#else
    Q_UNUSED(prompt);
    return std::make_unique<UnavailablePasskeyPlatform>(PasskeyPlatformTexts::notBuilt());
#endif
}
