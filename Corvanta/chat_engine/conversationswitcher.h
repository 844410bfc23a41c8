#pragma once

// The quick switcher's list: every conversation of the conversation list whose
// title or matter's title holds the typed text, best first.
//
// Matching ignores case and accents: both sides are compared in a folded form
// (compatibility decomposition, the Latin, Greek and Cyrillic combining accents
// dropped, case folded), so "malik" finds "Mālik" and "CAFE" finds "Café".
// Other scripts' marks stay: a Devanagari title matches as it is typed, its
// vowel signs included. The order: titles that start with the text, then
// titles or matter titles with a word that starts with it, then any other
// match; among equals the most recent conversation (last message, else
// creation) first. With no text the list holds the ten most recent ones.
//
// Each conversation's folded texts are made once, when it comes into the list
// or its titles change, so a keystroke costs one search per text and a sort of
// what matched, and a change of the list folds only the conversations changed.

#include "sessionliststore.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>

// A text in the folded form the switcher compares, with where each of its
// characters came from in the original (for the highlight).
struct FoldedText {
    QString text;
    // For each character of `text`: the original's range [start, end). Empty
    // when the folded text maps one to one onto the original (plain ASCII).
    QList<int> starts;
    QList<int> ends;

    // The original's range for the folded range [start, start + length).
    std::pair<int, int> originalRange(int start, int length) const;
    static FoldedText fold(const QString &text);
};

// AppState makes the one the switcher shows, over its conversation list; the
// switcher sets what is typed and the highlight's colour.
class ConversationSwitcherModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppState owns the quick switcher's list")
    Q_PROPERTY(SessionListStore *sessions READ sessions WRITE setSessions NOTIFY sessionsChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // For the screen reader and the line under the field: "3 conversations",
    // "Recent conversations", "No conversations match “x”".
    Q_PROPERTY(QString statusText READ statusText NOTIFY countChanged)
    // The colour of the matching part in the rows' markup.
    Q_PROPERTY(QColor highlightColor READ highlightColor WRITE setHighlightColor NOTIFY highlightColorChanged)

public:
    enum Role {
        SessionIdRole = Qt::UserRole + 1,  // the conversation's id
        TitleRole,                         // the title, or "Untitled chat"
        MatterTitleRole,                   // the matter's title, "" when it has none
        TitleMarkupRole,                   // the title as escaped styled text, the match highlighted
        MatterMarkupRole,                  // the same for the matter's title
        TitleMatchStartRole,               // where the match starts in the title, -1 when it is not there
        TitleMatchLengthRole,              // its length in the title's characters
        MatterMatchStartRole,              // the same for the matter's title
        MatterMatchLengthRole,             // and its length there
        AccessibleNameRole,                // "Title, in Matter" for the screen reader
    };
    Q_ENUM(Role)

    static constexpr int kRecentCount = 10;

    explicit ConversationSwitcherModel(QObject *parent = nullptr);

    SessionListStore *sessions() const { return m_store; }
    void setSessions(SessionListStore *store);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    int count() const { return int(m_results.size()); }
    QString statusText() const;
    QColor highlightColor() const { return m_highlight; }
    void setHighlightColor(const QColor &color);

    // The conversations to search, for tests and benchmarks without a store.
    void setSessionList(const QList<ChatSession> &sessions);

    Q_INVOKABLE QString sessionIdAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QString untitledText();

Q_SIGNALS:
    void sessionsChanged();
    void queryChanged();
    void countChanged();
    void highlightColorChanged();

private:
    struct Entry {
        QString id;
        QString title;
        QString matterTitle;
        FoldedText foldedTitle;
        FoldedText foldedMatter;
        qint64 recency = 0;
    };
    struct Result {
        int entry = 0;
        int rank = 0;
        int titleStart = -1, titleLength = 0;
        int matterStart = -1, matterLength = 0;
    };

    void takeSessions(const QList<ChatSession> &sessions);
    void update();
    QString markup(const QString &text, int start, int length) const;

    QPointer<SessionListStore> m_store;
    QString m_query;
    QColor m_highlight{0x0a, 0x84, 0xff};
    QList<Entry> m_entries;
    QList<Result> m_results;
};
