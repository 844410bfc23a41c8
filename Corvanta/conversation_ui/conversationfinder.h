#pragma once

// Find in the open conversation: every place the typed text appears in what
// the reader sees, the user's messages and the answers as rendered (markdown
// marks are not text: "**Section 34**" is found as "Section 34"), in order,
// case ignored. "3 of 17", next and previous with wrapping at the ends.
//
// The search runs over the message model, not over the items on screen (the
// chat's list makes items only near the screen), and each message's rendered
// text is kept once made: a keystroke searches the kept texts, and a change of
// one message (a streamed answer growing) makes that message's text again and
// replaces only its matches, so the count follows a streamed answer.
//
// An answer's text is its blocks' texts, one per line, as the markdown block
// model shows them; `currentBlock` names the block of the current match, for
// the view to scroll to.

#include "markdownblock.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractItemModel>
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

struct ChatMessage;

class ConversationFinder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The chat store's messages (each row's "message" role a ChatMessage).
    Q_PROPERTY(QAbstractItemModel *messages READ messages WRITE setMessages NOTIFY messagesChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY resultsChanged)
    // The current match, 0-based; -1 when there is none.
    Q_PROPERTY(int current READ current NOTIFY currentChanged)
    // "3 of 17", "No results", or "" with nothing typed.
    Q_PROPERTY(QString statusText READ statusText NOTIFY resultsChanged)
    // The current match's message row, -1 for none.
    Q_PROPERTY(int currentRow READ currentRow NOTIFY currentChanged)
    // The current match's answer block, -1 for none or a user's message.
    Q_PROPERTY(int currentBlock READ currentBlock NOTIFY currentChanged)
    // The current match's place in its block's text (or the user's message).
    Q_PROPERTY(int currentOffset READ currentOffset NOTIFY currentChanged)

public:
    struct Match {
        int row = 0;
        int block = -1;  // -1: the user's message
        int offset = 0;  // in the block's (or message's) text
        bool operator==(const Match &) const = default;
    };

    explicit ConversationFinder(QObject *parent = nullptr);

    QAbstractItemModel *messages() const { return m_model; }
    void setMessages(QAbstractItemModel *model);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    int count() const { return int(m_matches.size()); }
    int current() const { return m_current; }
    QString statusText() const;
    int currentRow() const { return m_current >= 0 ? m_matches.at(m_current).row : -1; }
    int currentBlock() const { return m_current >= 0 ? m_matches.at(m_current).block : -1; }
    int currentOffset() const { return m_current >= 0 ? m_matches.at(m_current).offset : -1; }
    const QList<Match> &matches() const { return m_matches; }

    // The next and previous match, wrapping at the ends.
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();

    // The texts a message shows, as searched: one for a user's message, one per
    // answer block for the others.
    static QStringList visibleTexts(const ChatMessage &message);
    // One block's text as the reader sees it.
    static QString blockText(const MarkdownBlock &block);

    // Rich text with the matches of `query` marked: `text` is rich text made
    // by our markdown renderer (tags, escaped characters and text), and the
    // marks go around the visible characters only, closed and reopened at every
    // tag inside a match. The match at visible offset `currentOffset` gets the
    // current colour.
    static QString markRichText(const QString &richText, const QString &query, int currentOffset, const QColor &match,
                                const QColor &currentMatch);
    // The same for plain text (escaped first).
    Q_INVOKABLE static QString markPlainText(const QString &text, const QString &query, int currentOffset,
                                             const QColor &match, const QColor &currentMatch);

Q_SIGNALS:
    void messagesChanged();
    void queryChanged();
    void resultsChanged();
    void currentChanged();

private:
    struct Entry {
        bool valid = false;
        QStringList folded;  // case-folded visible texts
        bool user = false;
    };

    const Entry &entry(int row);
    void searchAll();
    QList<Match> searchRow(int row);
    void rowsChanged(int first, int last);
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void reset();
    void setCurrent(int index, bool notifyResults);

    QPointer<QAbstractItemModel> m_model;
    int m_messageRole = -1;
    QString m_query;
    QString m_needle;  // the folded query
    QList<Entry> m_entries;
    QList<Match> m_matches;
    int m_current = -1;
};
