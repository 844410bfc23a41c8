/*
 * Decides how the message composer behaves, in four groups of free functions that take plain
 * values and return plain values or optionals. The `Composer` methods at the end adapt them for
 * QML: status names are parsed into enum values, key actions go back as names, and an absent
 * result becomes a JavaScript null. The only state kept outside the arguments is the verifier
 * choice, which lives in `Preferences` and is copied from there into a chat store's property. The
 * single `Composer` is parented to the application object, so the application should exist before
 * the first call.
 */
#include "composer.h"

#include "devauth.h"
#include "optionalvariant.h"
#include "palette.h"
#include "preferences.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QTextCursor>
#include <QTextDocument>

namespace composer {

bool isBlank(const QString &text)
{
    // White space and line breaks, Unicode's included.
    return text.trimmed().isEmpty();
}

// Blankness is tested on the trimmed draft, so "  \n" cannot be sent although it is not empty.
bool canSend(bool connected, bool working, const QString &draft)
{
    return connected && !working && !isBlank(draft);
}

// The order of the tests is the priority. With delegates running and the store working, the team
// text wins; report mode shows its own text only when connected and idle.
QString placeholder(bool connected, bool hasRunningDelegates, bool working, bool reportMode)
{
    // The developer sign-in mode makes no event stream, so it never connects.
    if (!connected)
        return isDevAuthBypassEnabled() ? QCoreApplication::translate("Composer", "Offline (developer mode)")
                                        : QCoreApplication::translate("Composer", "Connecting\u2026");
    if (hasRunningDelegates)
        return QCoreApplication::translate("Composer", "Corvanta's team is working\u2026");
    if (working)
        return QCoreApplication::translate("Composer", "Corvanta is working\u2026");
    if (reportMode)
        return QCoreApplication::translate("Composer", "Describe what went wrong\u2026");
    return QCoreApplication::translate("Composer", "Ask Corvanta anything\u2026");
}

QString intakeCaption()
{
    return QCoreApplication::translate("Composer",
                                       "Type freely \u2014 Corvanta will tell you once she's read your documents.");
}

QString attachHelp(bool working)
{
    return working ? QCoreApplication::translate("Composer", "Wait for Corvanta to finish")
                   : QCoreApplication::translate("Composer", "Attach a document");
}

// Both tests use isEmpty, not isBlank: a draft of two spaces counts as started and is kept, and a
// returned text of spaces still comes back.
std::optional<QString> restoredDraft(const QString &draft, const QString &returned)
{
    if (returned.isEmpty() || !draft.isEmpty())
        return std::nullopt;
    return returned;
}

// A blank draft is dropped, its spaces included. Otherwise "Hi" and "Crash" give "Hi\n\nCrash",
// the draft untouched in front.
QString draftWithReport(const QString &draft, const QString &report)
{
    if (isBlank(draft))
        return report;
    return draft + QStringLiteral("\n\n") + report;
}

// An absent prompt and an empty one both come out as none, so callers have one case to test for
// leaving the draft alone.
std::optional<QString> adoptedPrompt(const std::optional<QString> &prompt)
{
    if (!prompt || prompt->isEmpty())
        return std::nullopt;
    return prompt;
}

void replaceText(QTextDocument *document, const QString &text)
{
    // Working through a cursor keeps the document's undo history, which setPlainText would clear.
    // The edit block joins the removal and the insertion, so a single Undo reverts both.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    // Inserting over a selection removes the selected text first, so no separate delete is needed.
    cursor.insertText(text);
    cursor.endEditBlock();
}

}  // namespace composer

namespace verifier {

bool stored()
{
    return Preferences::instance()->verifierEnabled();
}

QString help(bool accuracy)
{
    return accuracy ? QCoreApplication::translate(
                          "Composer",
                          "Accuracy \u2014 Varo fact-checks every artifact before showing it. Slower, "
                          "more thorough.")
                    : QCoreApplication::translate("Composer",
                                                  "Speed \u2014 Varo answers directly, no second-pass check. Faster.");
}

QString accessibleValue(bool accuracy)
{
    return accuracy ? QCoreApplication::translate("Composer", "Accuracy")
                    : QCoreApplication::translate("Composer", "Speed");
}

namespace {
// The store notifies only when its value changes.
void copyInto(QObject *chatStore, bool accuracy)
{
    // A null store is skipped, so a choice can be saved with no store at hand. Comparing first
    // avoids a needless write when both already agree.
    if (chatStore && chatStore->property("verifierEnabled").toBool() != accuracy)
        chatStore->setProperty("verifierEnabled", accuracy);
}
}  // namespace

// Compares with the preference, not with the store: when the preference already matches, a store
// that differs is left as it is, and `mirror` is what brings it into line.
bool select(bool accuracy, QObject *chatStore)
{
    if (stored() == accuracy)
        return false;
    // The preference is written before the store, so code that reacts to the store's change
    // already reads the new choice from `stored`.
    Preferences::instance()->setVerifierEnabled(accuracy);
    copyInto(chatStore, accuracy);
    return true;
}

// Copies one way only, from the preference to the store; the preference is never changed here.
void mirror(QObject *chatStore)
{
    copyInto(chatStore, stored());
}

}  // namespace verifier

namespace intake {

// The match is exact and case-sensitive, so "Ready" gives none. Each caller picks its own fallback
// for an unknown name.
std::optional<IntakeChip::Status> statusFromName(QStringView name)
{
    using S = IntakeChip::Status;
    if (name == u"uploading")
        return S::uploading;
    if (name == u"reading")
        return S::reading;
    if (name == u"ready")
        return S::ready;
    if (name == u"failed")
        return S::failed;
    return std::nullopt;
}

ChipLook chipLook(IntakeChip::Status status, bool dark)
{
    const QString whatSheRead = QCoreApplication::translate("Composer", "What Corvanta read");
    // Failed leaves the switch for the return at the end, which also serves a value outside the
    // enumerators, so the function always returns a look.
    switch (status) {
        case IntakeChip::Status::uploading:
            return ChipLook{.spinner = true,
                            .indicatorColour = Palette::accent(),
                            .pillSymbol = QStringLiteral("arrow.up.circle"),
                            .pillFill = Palette::wash(Palette::warning(), dark),
                            .pillForeground = Palette::warning(),
                            .reasoningLabel = whatSheRead};
        case IntakeChip::Status::reading:
            return ChipLook{
                .spinner = true,
                .indicatorColour = Palette::accent(),
                .pillSymbol = QStringLiteral("doc.text.magnifyingglass"),
                .pillFill = Palette::wash(Palette::warning(), dark),
                .pillForeground = Palette::warning(),
                .reasoningLabel = QCoreApplication::translate("Composer", "Reading \u2014 show what she's looking at")};
        case IntakeChip::Status::ready:
            // `spinner` is not named here and keeps its default, false, so the symbol is shown;
            // the two spinner looks leave out `indicatorSymbol` instead.
            return ChipLook{.indicatorSymbol = QStringLiteral("checkmark.circle"),
                            .indicatorColour = Palette::success(),
                            .pillSymbol = QStringLiteral("checkmark.seal"),
                            .pillFill = Palette::wash(Palette::success(), dark),
                            .pillForeground = Palette::success(),
                            .reasoningLabel = whatSheRead};
        case IntakeChip::Status::failed:
            break;
    }
    return ChipLook{.indicatorSymbol = QStringLiteral("exclamationmark.triangle"),
                    .indicatorColour = Palette::danger(),
                    .pillSymbol = QStringLiteral("exclamationmark.triangle"),
                    .pillFill = Palette::wash(Palette::danger(), dark),
                    .pillForeground = Palette::danger(),
                    .reasoningLabel = whatSheRead};
}

// Finished states close the box whatever the flag says. While reading, the flag itself is the
// answer, so false closes the box rather than leaving it. Uploading gives none.
std::optional<bool> expansion(IntakeChip::Status status, bool autoExpandWhileReading)
{
    switch (status) {
        case IntakeChip::Status::ready:
        case IntakeChip::Status::failed:
            return false;
        case IntakeChip::Status::reading:
            return autoExpandWhileReading;
        case IntakeChip::Status::uploading:
            break;
    }
    return std::nullopt;
}

QString tooltip(const std::optional<QString> &errorMessage, const QString &statusText)
{
    // An empty message would be an empty tooltip: the status says more.
    return errorMessage && !errorMessage->isEmpty() ? *errorMessage : statusText;
}

bool followsReasoning(IntakeChip::Status status)
{
    return status == IntakeChip::Status::reading;
}

}  // namespace intake

namespace editor {

KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, bool composing)
{
    // Enter on the numeric keypad carries KeypadModifier. Without masking it out, that key would
    // count as modified and insert a line break instead of submitting.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Checked before the modifiers, so that a Return which confirms input method text
            // neither sends the draft nor breaks the line.
            if (composing)
                return KeyAction::none;
            // Any modifier left after the mask gives a line break, Ctrl and Alt as much as Shift.
            return held == Qt::NoModifier ? KeyAction::submit : KeyAction::newline;
        case Qt::Key_Tab:
            if (held == Qt::NoModifier)
                return KeyAction::focusNext;
            return held == Qt::ShiftModifier ? KeyAction::focusPrevious : KeyAction::none;
        // Qt usually reports Shift+Tab as Key_Backtab with Shift still held, so Shift is ignored
        // here. The Tab case accepts Shift as well, for when the key arrives as plain Tab. With
        // Ctrl held, both give none.
        case Qt::Key_Backtab:
            return (held & ~Qt::ShiftModifier) == Qt::NoModifier ? KeyAction::focusPrevious : KeyAction::none;
        default:
            return KeyAction::none;
    }
}

// QML receives these strings, so renaming one means changing the views that compare against it.
QString keyActionName(KeyAction action)
{
    switch (action) {
        case KeyAction::submit:
            return QStringLiteral("submit");
        case KeyAction::newline:
            return QStringLiteral("newline");
        case KeyAction::focusNext:
            return QStringLiteral("focusNext");
        case KeyAction::focusPrevious:
            return QStringLiteral("focusPrevious");
        case KeyAction::none:
            break;
    }
    return QStringLiteral("none");
}

}  // namespace editor

Composer::Composer(QObject *parent) : QObject(parent) {}

// The local static is built on the first call and shared by C++ callers and every QML engine.
Composer *Composer::instance()
{
    static Composer *composer = new Composer(QCoreApplication::instance());
    return composer;
}

// The QML engine calls this to obtain the singleton. C++ ownership stops an engine from deleting
// the object, which other engines and C++ code may still be using.
Composer *Composer::create(QQmlEngine *, QJSEngine *)
{
    Composer *composer = instance();
    QJSEngine::setObjectOwnership(composer, QJSEngine::CppOwnership);
    return composer;
}

bool Composer::canSend(bool connected, bool working, const QString &draft) const
{
    return composer::canSend(connected, working, draft);
}

QString Composer::placeholder(bool connected, bool hasRunningDelegates, bool working, bool reportMode) const
{
    return composer::placeholder(connected, hasRunningDelegates, working, reportMode);
}

QVariant Composer::restoredDraft(const QString &draft, const QString &returned) const
{
    const auto text = composer::restoredDraft(draft, returned);
    // A nullptr variant reaches JavaScript as null, whereas an invalid QVariant would arrive as
    // undefined. It also keeps "no change" distinct from an empty string.
    return text ? QVariant(*text) : QVariant::fromValue(nullptr);
}

QVariant Composer::adoptedPrompt(const QVariant &prompt) const
{
    const auto text = composer::adoptedPrompt(detail::optionalText(prompt));
    return text ? QVariant(*text) : QVariant::fromValue(nullptr);
}

void Composer::replaceText(QQuickTextDocument *document, const QString &text) const
{
    // A missing document is ignored, so the call does nothing when the view has no text document
    // to hand over.
    if (document && document->textDocument())
        composer::replaceText(document->textDocument(), text);
}

bool Composer::selectVerifier(bool accuracy, QObject *chatStore) const
{
    return verifier::select(accuracy, chatStore);
}

intake::ChipLook Composer::chipLook(const QString &status, bool dark) const
{
    // An unknown status name gets the uploading look, because a chip has to show something.
    return intake::chipLook(intake::statusFromName(status).value_or(IntakeChip::Status::uploading), dark);
}

QVariant Composer::chipExpansion(const QString &status, bool autoExpandWhileReading) const
{
    // An unknown name ends as null, the same answer as uploading: the box keeps its state.
    const auto parsed = intake::statusFromName(status);
    const auto expanded = parsed ? intake::expansion(*parsed, autoExpandWhileReading) : std::nullopt;
    return expanded ? QVariant(*expanded) : QVariant::fromValue(nullptr);
}

QString Composer::chipTooltip(const QString &errorMessage, const QString &statusText) const
{
    // The plain string turns into an optional that always holds a value, so it is the emptiness
    // test in `intake::tooltip` that selects the status text for "".
    return intake::tooltip(errorMessage, statusText);
}

bool Composer::chipFollowsReasoning(const QString &status) const
{
    const auto parsed = intake::statusFromName(status);
    // The parse result is tested first, so an unknown name answers false and is never
    // dereferenced.
    return parsed && intake::followsReasoning(*parsed);
}

QString Composer::editorKeyAction(int key, int modifiers, bool composing) const
{
    // QML passes the event's modifiers as an integer, which is turned back into Qt's flags before
    // the decision and its name are looked up.
    return editor::keyActionName(editor::keyAction(key, Qt::KeyboardModifiers(modifiers), composing));
}
