#pragma once

// The composer's decisions: when a draft can be sent, its placeholder and help
// texts, the Speed/Accuracy setting, the looks of a staged document's chip and
// what the text editor does with Return and Tab. Pure functions, except for the
// stored setting and the undoable text replacement; `Composer` is the QML
// singleton that hands them to the views.

#include "chatmessage.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QQuickTextDocument>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class QTextDocument;

namespace composer {

// The draft can be sent: the event stream is connected, the chat store is not
// working and the draft is not blank.
bool canSend(bool connected, bool working, const QString &draft);
// The text field's placeholder, the first matching state winning. Not
// connected reads "Connecting…", or "Offline (developer mode)" in the developer
// sign-in mode, which makes no stream.
QString placeholder(bool connected, bool hasRunningDelegates, bool working, bool reportMode);
// The attach button's help text.
QString attachHelp(bool working);
// Whether the text is only white space and line breaks.
bool isBlank(const QString &text);

// A send that failed hands its text back: it becomes the draft when the draft is
// empty; a draft the user has started since is left alone.
std::optional<QString> restoredDraft(const QString &draft, const QString &returned);
// A report that failed hands its text back beside the draft: the report alone
// when the draft is blank, else after the draft and a blank line, so neither is
// lost.
QString draftWithReport(const QString &draft, const QString &report);
// A prompt handed over by the side assistant replaces the draft when it is
// present and not empty.
std::optional<QString> adoptedPrompt(const std::optional<QString> &prompt);
// Replaces a text field's whole text as one edit of its own, so that the
// field's Undo brings back what it held.
void replaceText(QTextDocument *document, const QString &text);

// The caption over the documents being staged.
QString intakeCaption();
inline constexpr double kIntakeStripMaxHeight = 280;

}  // namespace composer

namespace verifier {

// The stored choice (Preferences' verifierEnabled): true (Accuracy) when the
// key is absent or not a Boolean.
bool stored();

QString help(bool accuracy);
QString accessibleValue(bool accuracy);  // "Accuracy" or "Speed"

// A segment was clicked: nothing when the stored choice is already that one;
// otherwise the choice is stored, then copied into the chat store's
// `verifierEnabled`. True when something changed.
bool select(bool accuracy, QObject *chatStore);
// The pill came on screen: the stored choice is copied into the chat store.
void mirror(QObject *chatStore);

}  // namespace verifier

namespace intake {

std::optional<IntakeChip::Status> statusFromName(QStringView name);  // "uploading", "reading", "ready", "failed"

struct ChipLook {
    Q_GADGET
    QML_VALUE_TYPE(chipLook)
    Q_PROPERTY(bool spinner MEMBER spinner FINAL)
    Q_PROPERTY(QString indicatorSymbol MEMBER indicatorSymbol FINAL)
    Q_PROPERTY(QColor indicatorColour MEMBER indicatorColour FINAL)
    Q_PROPERTY(QString pillSymbol MEMBER pillSymbol FINAL)
    Q_PROPERTY(QColor pillFill MEMBER pillFill FINAL)
    Q_PROPERTY(QColor pillForeground MEMBER pillForeground FINAL)
    Q_PROPERTY(QString reasoningLabel MEMBER reasoningLabel FINAL)
public:
    bool spinner = false;       // the spinning indicator instead of a symbol
    QString indicatorSymbol{};  // empty with the spinner
    QColor indicatorColour{};
    QString pillSymbol{};
    QColor pillFill{};
    QColor pillForeground{};
    QString reasoningLabel{};
    bool operator==(const ChipLook &) const = default;
};
ChipLook chipLook(IntakeChip::Status status, bool dark);

// The reasoning box's state when the row appears or its status or auto-expand
// flag changes; none leaves it as it is.
std::optional<bool> expansion(IntakeChip::Status status, bool autoExpandWhileReading);
// The chip line's tooltip: the error message when there is one, else the status text.
QString tooltip(const std::optional<QString> &errorMessage, const QString &statusText);
// Whether new reasoning scrolls the box to its end.
bool followsReasoning(IntakeChip::Status status);

}  // namespace intake

namespace editor {

enum class KeyAction {
    none,           // the text field does what it always does with the key
    submit,         // the embedder's submit; nothing is inserted
    newline,        // a line break at the caret
    focusNext,      // keyboard focus to the next control; nothing is inserted
    focusPrevious,  // keyboard focus to the previous control
};
// Return submits, Return with a modifier (Shift) inserts a line break, Tab and
// Shift+Tab move the focus. While an input method composes, Return is its own.
KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, bool composing);
QString keyActionName(KeyAction action);

}  // namespace editor

class Composer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString intakeCaption READ intakeCaption CONSTANT)
    Q_PROPERTY(double intakeStripMaxHeight READ intakeStripMaxHeight CONSTANT)

public:
    static Composer *instance();
    static Composer *create(QQmlEngine *, QJSEngine *);

    QString intakeCaption() const { return composer::intakeCaption(); }
    double intakeStripMaxHeight() const { return composer::kIntakeStripMaxHeight; }

    Q_INVOKABLE bool canSend(bool connected, bool working, const QString &draft) const;
    Q_INVOKABLE QString placeholder(bool connected, bool hasRunningDelegates, bool working, bool reportMode) const;
    Q_INVOKABLE QString attachHelp(bool working) const { return composer::attachHelp(working); }
    // A string, or null when the draft stays.
    Q_INVOKABLE QVariant restoredDraft(const QString &draft, const QString &returned) const;
    Q_INVOKABLE QString draftWithReport(const QString &draft, const QString &report) const
    {
        return composer::draftWithReport(draft, report);
    }
    Q_INVOKABLE QVariant adoptedPrompt(const QVariant &prompt) const;
    // A TextEdit's `textDocument`.
    Q_INVOKABLE void replaceText(QQuickTextDocument *document, const QString &text) const;

    Q_INVOKABLE bool storedVerifier() const { return verifier::stored(); }
    Q_INVOKABLE bool selectVerifier(bool accuracy, QObject *chatStore) const;
    Q_INVOKABLE void mirrorVerifier(QObject *chatStore) const { verifier::mirror(chatStore); }
    Q_INVOKABLE QString verifierHelp(bool accuracy) const { return verifier::help(accuracy); }
    Q_INVOKABLE QString verifierValue(bool accuracy) const { return verifier::accessibleValue(accuracy); }

    // {spinner, indicatorSymbol, indicatorColour, pillSymbol, pillFill, pillForeground, reasoningLabel}
    Q_INVOKABLE intake::ChipLook chipLook(const QString &status, bool dark) const;
    // true/false, or null when the box keeps its state.
    Q_INVOKABLE QVariant chipExpansion(const QString &status, bool autoExpandWhileReading) const;
    // The service's error message ("" when none), else the status line.
    Q_INVOKABLE QString chipTooltip(const QString &errorMessage, const QString &statusText) const;
    Q_INVOKABLE bool chipFollowsReasoning(const QString &status) const;

    // "none", "submit", "newline", "focusNext", "focusPrevious"
    Q_INVOKABLE QString editorKeyAction(int key, int modifiers, bool composing) const;

private:
    explicit Composer(QObject *parent = nullptr);
};
