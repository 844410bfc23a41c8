#pragma once

// The state of the clarifying-questions wizard: which question is on screen,
// the answers given so far (at most one per question id) and whether they have
// been handed over. QML (ClarifyingQuestionsWizard.qml) draws it and calls the
// operations below; nothing leaves the wizard until Submit, and then once.

#include "chatmessage.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class ClarifyingWizard : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Inputs: the bundle and the turn that asked. Setting an equal bundle
    // again changes nothing.
    Q_PROPERTY(ClarifyingQuestionsBundle bundle READ bundle WRITE setBundle NOTIFY bundleChanged FINAL)
    Q_PROPERTY(QString turnID READ turnID WRITE setTurnID NOTIFY turnIDChanged FINAL)

    Q_PROPERTY(int count READ count NOTIFY bundleChanged)
    Q_PROPERTY(QString context READ context NOTIFY bundleChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY stateChanged)
    Q_PROPERTY(bool showsContext READ showsContext NOTIFY stateChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY stateChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY stateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY stateChanged)

    // The current question; `kind` is "single", "multi", "unsupported", or ""
    // when there is no current question.
    Q_PROPERTY(bool hasQuestion READ hasQuestion NOTIFY stateChanged)
    Q_PROPERTY(QString questionText READ questionText NOTIFY stateChanged)
    Q_PROPERTY(QString kind READ kind NOTIFY stateChanged)
    Q_PROPERTY(QString unsupportedText READ unsupportedText NOTIFY stateChanged)
    Q_PROPERTY(QStringList options READ options NOTIFY stateChanged)
    Q_PROPERTY(bool allowOther READ allowOther NOTIFY stateChanged)
    Q_PROPERTY(QVariantList optionChosen READ optionChosen NOTIFY stateChanged)  // one Bool per option
    Q_PROPERTY(bool otherChosen READ otherChosen NOTIFY stateChanged)
    Q_PROPERTY(QString otherText READ otherText NOTIFY stateChanged)

    Q_PROPERTY(bool isAnswered READ isAnswered NOTIFY stateChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY stateChanged)
    Q_PROPERTY(bool isLast READ isLast NOTIFY stateChanged)
    Q_PROPERTY(QString primaryTitle READ primaryTitle NOTIFY stateChanged)
    Q_PROPERTY(QString primaryIcon READ primaryIcon NOTIFY stateChanged)
    Q_PROPERTY(bool primaryEnabled READ primaryEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY stateChanged)
    // True once the wizard has put itself away: after Cancel or Submit when it
    // has no turn id, since no store can then dismiss its questions.
    Q_PROPERTY(bool closed READ closed NOTIFY stateChanged)

public:
    explicit ClarifyingWizard(QObject *parent = nullptr);

    const ClarifyingQuestionsBundle &bundle() const { return m_bundle; }
    void setBundle(const ClarifyingQuestionsBundle &bundle);
    // The bundle from a map of its field names (see blockvalues.h).
    void setBundleValue(const QVariant &value);
    QString turnID() const { return m_turnID; }
    void setTurnID(const QString &turnID);

    int count() const { return int(m_bundle.questions.size()); }
    QString context() const { return m_bundle.context; }
    int currentIndex() const { return m_currentIndex; }
    bool showsContext() const;
    QString progressText() const;
    QString percentText() const;
    double progress() const;

    bool hasQuestion() const { return current() != nullptr; }
    QString questionText() const;
    QString kind() const;
    QString unsupportedText() const;
    QStringList options() const;
    bool allowOther() const;
    QVariantList optionChosen() const;
    bool otherChosen() const;
    QString otherText() const;

    bool isAnswered() const;
    bool canGoBack() const { return m_currentIndex != 0; }
    bool isLast() const { return m_currentIndex == count() - 1; }
    QString primaryTitle() const;
    QString primaryIcon() const;
    bool primaryEnabled() const { return isAnswered() && !m_submitting; }
    bool submitting() const { return m_submitting; }
    bool closed() const { return m_closed; }

    // The answers in question order, as they would be submitted.
    QList<ClarifyingQuestionResponse> collectedResponses() const;
    const QHash<QString, ClarifyingQuestionResponse> &responses() const { return m_responses; }

    // Single select: choose the option at `index`, or "Other".
    Q_INVOKABLE void chooseOption(int index);
    Q_INVOKABLE void chooseOther();
    // Multi select: tick or untick the option at `index`, or "Other".
    Q_INVOKABLE void setOptionTicked(int index, bool ticked);
    Q_INVOKABLE void setOtherTicked(bool ticked);
    // The free text for "Other".
    Q_INVOKABLE void setOtherText(const QString &text);

    // "Next" on any question but the last, "Submit" on the last; nothing while
    // the question is unanswered or the answers were handed over.
    Q_INVOKABLE void primary();
    Q_INVOKABLE void back();
    // Hands the answers over once; later calls do nothing.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void bundleChanged();
    void turnIDChanged();
    void stateChanged();
    // The answers as maps {id, selected, other?}; blockvalues::responses reads them back.
    void submitted(const QVariantList &responses);
    void cancelled();

private:
    const ClarifyingQuestion *current() const;
    // The current question's response, created empty when there is none.
    ClarifyingQuestionResponse &currentResponse();
    const ClarifyingQuestionResponse *currentResponseIfAny() const;
    bool isMulti() const;
    // A current question of a type the wizard can answer.
    bool answerable() const;

    ClarifyingQuestionsBundle m_bundle;
    QString m_turnID;
    int m_currentIndex = 0;
    QHash<QString, ClarifyingQuestionResponse> m_responses;
    bool m_submitting = false;
    bool m_closed = false;
};
