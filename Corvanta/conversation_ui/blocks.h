#pragma once

// `Blocks`, the QML singleton behind the blocks of an assistant message.
//
// Each `…View` function takes a block's input, the model's own value (a
// `sharedFile`, an `artifactRef` … in QML, see chat_engine/chatmessageqml.h),
// and returns a typed value of everything the block draws (blockviews.h):
// texts, symbol names, colours and flags, all decided by the functions of
// blockformat.h. The actions (copying a text,
// opening a link from the service) live here too, so every block does them the
// same way.

#include "blockformat.h"
#include "blockviews.h"
#include "chatmessage.h"
#include "desktopsetting.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <QVariantList>

class Blocks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The desktop's reduce-motion setting: with it on, pulsing is dropped.
    // Follows the desktop's animation switch (settings portal,
    // org.gnome.desktop.interface enable-animations) until set explicitly.
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    // The status phrase of a tool line: the tool catalogue's phrase for the
    // call's name and status, or the call's raw name for a tool it does not know.
    static QString phrase(const ToolCall &call);

    static Blocks *instance();
    static Blocks *create(QQmlEngine *, QJSEngine *);

    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);

    // Thinking, tools and progress.
    // A ToolLine per call; `note` only for background calls when
    // `withBackgroundNote`.
    Q_INVOKABLE QVariantList toolLines(const QVariant &calls, bool withBackgroundNote = true) const;
    // The dot's opacity now.
    Q_INVOKABLE double pulseOpacity(bool reduceMotion) const;
    Q_INVOKABLE QString progressLabel(const QString &text) const;

    Q_INVOKABLE VerificationView verificationView(const VerificationRun &run) const;
    Q_INVOKABLE DelegateView delegateView(const DelegateRun &run) const;
    Q_INVOKABLE bool delegateCollapses(const QString &from, const QString &to) const;
    Q_INVOKABLE FileView fileView(const SharedFile &file) const;
    Q_INVOKABLE ArtifactView artifactView(const ArtifactRef &artifact) const;
    Q_INVOKABLE QuestionsSummaryView questionsSummary(const ClarifyingQuestionsBundle &bundle) const;

    // A clarifying::AnswerPair per answer.
    Q_INVOKABLE QVariantList answerPairs(const QString &content) const;

    // Clears the clipboard and puts the text on it as plain text.
    Q_INVOKABLE void copyText(const QString &text) const;
    // Opens a link from the service with the default handler. Only absolute
    // http(s) links open; returns a short message for the user when the link
    // is refused, else "" (a link no browser takes is the window's LinkOpener
    // alert to tell). An absent link (undefined/null) does nothing.
    Q_INVOKABLE QString openLink(const QVariant &link) const;

Q_SIGNALS:
    void reduceMotionChanged();

private:
    explicit Blocks(QObject *parent = nullptr);
    void setDesktopReduceMotion(bool reduce);

    bool m_reduceMotion = false;
    bool m_explicit = false;  // set by the application or a test; the desktop no longer decides
};
