/*
 * Turns one chat message into what its bubble shows: free functions in `bubble` compute which
 * parts appear and how the buttons look, and MessageBubble holds the message and reports changes
 * to its view. A message enters through setMessage, which compares it with the previous one,
 * passes text to the attached answer blocks and rows to the two keyed list models, and signals the
 * groups that differ. The look functions keep no state: their MessageBubble wrappers convert
 * optional values that come as QVariant and call them. Answer blocks may be attached before or
 * after a message is set, since both setters push the current text.
 */
#include "messagebubble.h"

#include "conversationdocument.h"
#include "conversationfinder.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <QRegularExpression>
#include <QSet>
#include <QTime>

namespace bubble {

namespace {
const QString kClarifyingAnswers = QStringLiteral("clarifying_answers");
const QString kClarifyingQuestions = QStringLiteral("clarifying_questions");
}  // namespace

// Every flag is derived from the message alone, so setMessage can compare two results to learn
// whether the layout changed. With tool calls but no thinking, for example, dividerAfterThinking
// is false while dividerAboveAnswer is true.
Items items(const ChatMessage &message)
{
    const bool thinking = !message.thinking.isEmpty();
    const bool tools = !message.toolCalls.isEmpty();
    // A dismissed bundle counts as none, which also turns off the clarifying summary whatever the
    // content type.
    const bool clarifying = message.clarifyingQuestions && !message.clarifyingQuestions->dismissed;
    return Items{
        .thinking = thinking,
        .dividerAfterThinking = thinking && tools,
        .toolCalls = tools,
        .liveProgress = message.liveProgress && !message.liveProgress->isEmpty(),
        // A progress note counts here even while it is empty.
        .dividerAboveAnswer = thinking || tools || message.liveProgress.has_value(),
        .artifacts = !message.artifacts.isEmpty(),
        .verification = message.verification.has_value(),
        .clarifying = clarifying,
        .clarifyingSummary = clarifying && message.contentType == kClarifyingQuestions,
        .ratings = message.turnID.has_value(),
    };
}

bool showsAnswersSummary(const ChatMessage &message)
{
    return message.role == MessageRole::user && message.contentType == kClarifyingAnswers;
}

QString shortTime(const QDateTime &at, const QLocale &locale)
{
    if (!at.isValid())
        return {};
    // Hours and minutes: some locales' short style (C, POSIX) carries seconds too.
    static const QRegularExpression seconds(QStringLiteral("[.:]?s+"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Cuts each run of "s" together with one "." or ":" before it, so "HH:mm:ss" becomes "HH:mm"
    // and "h:mm:ss AP" becomes "h:mm AP".
    format.remove(seconds);
    return locale.toString(at.toLocalTime().time(), format);
}

ButtonLook ratingLook(const QString &kind, const std::optional<QString> &rating)
{
    // An empty optional equals no kind, so an unrated message leaves both buttons unselected. Any
    // kind other than "up" gets the thumbs-down look.
    const bool selected = rating == kind;
    const QString symbol = kind == u"up" ? QStringLiteral("hand.thumbsup") : QStringLiteral("hand.thumbsdown");
    return ButtonLook{.symbol = selected ? symbol + QStringLiteral(".fill") : symbol,
                      .semibold = selected,
                      .highlighted = selected,
                      .accessibleName = kind == u"up" ? QCoreApplication::translate("MessageBubble", "Helpful")
                                                      : QCoreApplication::translate("MessageBubble", "Not helpful")};
}

ReadAloudLook readAloudLook(const QString &messageID, const std::optional<QString> &speakingMessageID, bool isSpeaking,
                            bool reduceMotion)
{
    const bool active = speakingMessageID == messageID;
    // The message is chosen for reading but speech is not yet running: the button already has its
    // filled symbol and "Stop reading" name, but is dimmed to 0.55. Reduced motion drops the
    // scaling and pulsing, not the dimming.
    const bool waiting = active && !isSpeaking;
    return ReadAloudLook{
        .active = active,
        .waiting = waiting,
        .button =
            ButtonLook{.symbol = active ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("speaker.wave.2"),
                       .semibold = active,
                       .highlighted = active,
                       .accessibleName = active ? QCoreApplication::translate("MessageBubble", "Stop reading")
                                                : QCoreApplication::translate("MessageBubble", "Read aloud")},
        .scale = active && !reduceMotion ? 1.12 : 1.0,
        .opacity = waiting ? 0.55 : 1.0,
        .pulsing = active && !reduceMotion,
    };
}

bool opensFirstArtifact(const QByteArray &environmentValue, bool previewShown, qsizetype artifactCount)
{
    // Only the exact value "1" counts; an unset variable reads as an empty byte array and so fails
    // the comparison.
    return environmentValue == "1" && !previewShown && artifactCount > 0;
}

}  // namespace bubble

// --- KeyedValueModel -------------------------------------------------------------

namespace {

// A row's part as a `T`, empty when the row holds the other kind.
template <class T>
QVariant partValue(const KeyedValue &row)
{
    const T *part = std::get_if<T>(&row.value);
    // The other kind yields a default-constructed T instead of an invalid QVariant, so a delegate
    // reading either role gets a value of the expected type.
    return part ? QVariant::fromValue(*part) : QVariant::fromValue(T{});
}

}  // namespace

KeyedValueModel::KeyedValueModel(QObject *parent)
    : KeyedListModel("message part",
                     {{"run", [](const KeyedValue &row) { return partValue<DelegateRun>(row); }},
                      {"file", [](const KeyedValue &row) { return partValue<SharedFile>(row); }},
                      {"key", [](const KeyedValue &row) { return QVariant(row.key); }}},
                     parent)
{
    // The count is announced on insertion and removal alone; a row whose value changes in place
    // leaves it as it was.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &KeyedValueModel::countChanged);
}

// --- MessageBubble ---------------------------------------------------------------

namespace {

// Undefined from QML arrives as an invalid variant and null as a null one; both become an empty
// optional. Calling toString on them directly would give a present but empty string, which is a
// different value to the comparisons in the look functions.
std::optional<QString> optionalText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

}  // namespace

MessageBubble::MessageBubble(QObject *parent) : QObject(parent), m_delegateRuns(this), m_sharedFiles(this) {}

void MessageBubble::setMessage(const ChatMessage &message)
{
    // Until m_set is true even a message equal to the default one goes through, so the first call
    // always signals.
    if (m_set && message == m_message)
        return;
    // The new message is in place before the first signal, so a handler that reads a property gets
    // the new value.
    const ChatMessage old = std::exchange(m_message, message);
    const bool all = !m_set;
    m_set = true;

    const auto changed = [&](auto member) { return all || old.*member != m_message.*member; };
    if (changed(&ChatMessage::id) || changed(&ChatMessage::role) || changed(&ChatMessage::contentType) ||
        changed(&ChatMessage::turnID) || changed(&ChatMessage::createdAt))
        Q_EMIT identityChanged();
    if (changed(&ChatMessage::content))
        Q_EMIT contentChanged();
    // The streaming flag matters on its own: when streaming ends with the text unchanged, the
    // blocks still need the new text state, though answerTextChanged is not emitted. The blocks
    // are updated before that signal.
    if (all || old.answerText() != answerText() || old.isStreaming != m_message.isStreaming) {
        if (m_answerBlocks)
            m_answerBlocks->setText(answerText(), MarkdownView::textState(m_message.isStreaming));
        if (all || old.answerText() != answerText())
            Q_EMIT answerTextChanged();
    }
    if (changed(&ChatMessage::thinking))
        Q_EMIT thinkingChanged();
    if (changed(&ChatMessage::toolCalls))
        Q_EMIT toolCallsChanged();
    if (changed(&ChatMessage::liveProgress))
        Q_EMIT liveProgressChanged();
    if (changed(&ChatMessage::artifacts))
        Q_EMIT artifactsChanged();
    if (changed(&ChatMessage::verification))
        Q_EMIT verificationChanged();
    if (changed(&ChatMessage::clarifyingQuestions))
        Q_EMIT clarifyingBundleChanged();
    if (changed(&ChatMessage::rating))
        Q_EMIT ratingChanged();
    if (changed(&ChatMessage::delegateRuns)) {
        QList<KeyedValue> rows;
        for (const DelegateRun &run : m_message.delegateRuns)
            rows.append({run.id, run});
        // Rows are keyed by the run's id, which lets the model match a run to its earlier row.
        m_delegateRuns.setValues(rows);
    }
    if (changed(&ChatMessage::sharedFiles)) {
        QList<KeyedValue> rows;
        for (const SharedFile &file : m_message.sharedFiles)
            rows.append({QString::number(file.id), file});
        m_sharedFiles.setValues(rows);
    }
    // Computed from the whole message after the single parts have been signalled; most content
    // edits leave it equal and emit nothing here.
    const bubble::Items items = bubble::items(m_message);
    if (all || items != m_items) {
        m_items = items;
        Q_EMIT itemsChanged();
    }
    // Comes last, once the models, blocks and items all match the new message.
    Q_EMIT messageChanged();
}

// Null detaches the blocks, after which setMessage skips them.
void MessageBubble::setAnswerBlocks(MarkdownBlockModel *blocks)
{
    if (m_answerBlocks == blocks)
        return;
    m_answerBlocks = blocks;
    if (blocks) {
        // The first text is laid out at once, while the view is being made: the
        // list then places the row at its true height instead of making rows at
        // the height of an empty answer and dropping them when the text comes.
        blocks->setText(answerText(), MarkdownView::textState(m_message.isStreaming));
        blocks->refreshBlocks();
    }
    Q_EMIT answerBlocksChanged();
}

QVariantList MessageBubble::toolCalls() const
{
    return toVariantList(m_message.toolCalls);
}

QVariantList MessageBubble::artifacts() const
{
    return toVariantList(m_message.artifacts);
}

VerificationRun MessageBubble::verification() const
{
    // An absent run gives a default one; the `verification` flag in the items tells the two apart.
    return m_message.verification ? *m_message.verification : VerificationRun{};
}

ClarifyingQuestionsBundle MessageBubble::clarifyingBundle() const
{
    return m_message.clarifyingQuestions ? *m_message.clarifyingQuestions : ClarifyingQuestionsBundle{};
}

QVariant MessageBubble::rating() const
{
    // No rating becomes an invalid QVariant, which optionalText turns back into an empty optional
    // when it is passed to ratingLook.
    return m_message.rating ? QVariant(*m_message.rating) : QVariant();
}

bubble::ButtonLook MessageBubble::ratingLook(const QString &kind, const QVariant &rating) const
{
    return bubble::ratingLook(kind, optionalText(rating));
}

bubble::ReadAloudLook MessageBubble::readAloudLook(const QString &messageID, const QVariant &speakingMessageID,
                                                   bool isSpeaking, bool reduceMotion) const
{
    return bubble::readAloudLook(messageID, optionalText(speakingMessageID), isSpeaking, reduceMotion);
}

bool MessageBubble::opensFirstArtifact(bool previewShown) const
{
    return bubble::opensFirstArtifact(qgetenv(bubble::kOpenArtifactVariable), previewShown, m_message.artifacts.size());
}

void MessageBubble::copy() const
{
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(exportdoc::clipboardData(m_message, true));
}

void MessageBubble::copyMarkdown() const
{
    QGuiApplication::clipboard()->setMimeData(exportdoc::clipboardData(m_message, false));
}

bool MessageBubble::contentContains(const QString &query) const
{
    // QString::contains finds an empty string in any text, so an empty query is ruled out first.
    return !query.isEmpty() && m_message.content.contains(query, Qt::CaseInsensitive);
}

QString MessageBubble::markedContent(const QString &query, int currentOffset, const QColor &match,
                                     const QColor &current) const
{
    return ConversationFinder::markPlainText(m_message.content, query, currentOffset, match, current);
}
