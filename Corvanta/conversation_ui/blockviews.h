#pragma once

// What each block under an assistant message draws, as typed values: `Blocks`
// (blocks.h) makes them from the message's values, the QML blocks read their
// fields. Each is a QML value type, so qmllint checks every field a block
// reads, and a renamed field fails the lint rather than showing nothing.
//
// Lists of rows are QVariantLists of the row type: a Repeater takes them as
// its model, and its delegate declares `required property <rowType> modelData`.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QString>
#include <QVariantList>

// One tool call as a line: the status glyph, the catalogue's phrase and, for a
// call running in the background, a short note ("" otherwise).
struct ToolLine {
    Q_GADGET
    QML_VALUE_TYPE(toolLine)
    Q_PROPERTY(QString id MEMBER id FINAL)
    Q_PROPERTY(QString symbol MEMBER symbol FINAL)
    Q_PROPERTY(QColor colour MEMBER colour FINAL)
    Q_PROPERTY(QString phrase MEMBER phrase FINAL)
    Q_PROPERTY(QString note MEMBER note FINAL)
public:
    QString id{};
    QString symbol{};
    QColor colour{};
    QString phrase{};
    QString note{};
    bool operator==(const ToolLine &) const = default;
};

// One pass of a verification as a collapsible row.
struct VerificationPassLine {
    Q_GADGET
    QML_VALUE_TYPE(verificationPassLine)
    Q_PROPERTY(QString label MEMBER label FINAL)
    Q_PROPERTY(bool passing MEMBER passing FINAL)
    Q_PROPERTY(QString symbol MEMBER symbol FINAL)
    Q_PROPERTY(QColor colour MEMBER colour FINAL)
    Q_PROPERTY(QString details MEMBER details FINAL)  // the report, made readable
public:
    QString label{};
    bool passing = false;
    QString symbol{};
    QColor colour{};
    QString details{};
    bool operator==(const VerificationPassLine &) const = default;
};

// The verification card: its status icon, title and tint, and one row per pass.
struct VerificationView {
    Q_GADGET
    QML_VALUE_TYPE(verificationView)
    Q_PROPERTY(QString icon MEMBER icon FINAL)
    Q_PROPERTY(QString title MEMBER title FINAL)
    Q_PROPERTY(QColor colour MEMBER colour FINAL)
    Q_PROPERTY(bool verifying MEMBER verifying FINAL)    // the spinner shows
    Q_PROPERTY(QVariantList passes MEMBER passes FINAL)  // VerificationPassLine each
public:
    QString icon{};
    QString title{};
    QColor colour{};
    bool verifying = false;
    QVariantList passes{};
    bool operator==(const VerificationView &) const = default;
};

// A delegated run's card.
struct DelegateView {
    Q_GADGET
    QML_VALUE_TYPE(delegateView)
    Q_PROPERTY(QString title MEMBER title FINAL)
    Q_PROPERTY(QString badge MEMBER badge FINAL)
    Q_PROPERTY(QColor tint MEMBER tint FINAL)
    Q_PROPERTY(bool spinner MEMBER spinner FINAL)  // a spinner in place of `symbol`
    Q_PROPERTY(QString symbol MEMBER symbol FINAL)
    Q_PROPERTY(QString startingNote MEMBER startingNote FINAL)  // "" when none shows
    Q_PROPERTY(bool showsReasoning MEMBER showsReasoning FINAL)
    Q_PROPERTY(QString summary MEMBER summary FINAL)  // the collapsible section's label
    Q_PROPERTY(QString thinking MEMBER thinking FINAL)
    Q_PROPERTY(QVariantList tools MEMBER tools FINAL)  // ToolLine each, without notes
    Q_PROPERTY(QString accessibleName MEMBER accessibleName FINAL)
    Q_PROPERTY(QString status MEMBER status FINAL)  // the raw status, for the collapse rule
public:
    QString title{};
    QString badge{};
    QColor tint{};
    bool spinner = false;
    QString symbol{};
    QString startingNote{};
    bool showsReasoning = false;
    QString summary{};
    QString thinking{};
    QVariantList tools{};
    QString accessibleName{};
    QString status{};
    bool operator==(const DelegateView &) const = default;
};

// A shared file's card.
struct FileView {
    Q_GADGET
    QML_VALUE_TYPE(fileView)
    Q_PROPERTY(qint64 id MEMBER id FINAL)
    Q_PROPERTY(QString filename MEMBER filename FINAL)
    Q_PROPERTY(QString url MEMBER url FINAL)
    Q_PROPERTY(QString icon MEMBER icon FINAL)
    Q_PROPERTY(QString badge MEMBER badge FINAL)  // the file type, upper case
    Q_PROPERTY(QString size MEMBER size FINAL)    // "" when `hasSize` is false
    Q_PROPERTY(bool hasSize MEMBER hasSize FINAL)
    Q_PROPERTY(QString accessibleName MEMBER accessibleName FINAL)
    Q_PROPERTY(QString downloadTooltip MEMBER downloadTooltip FINAL)
public:
    qint64 id = 0;
    QString filename{};
    QString url{};
    QString icon{};
    QString badge{};
    QString size{};
    bool hasSize = false;
    QString accessibleName{};
    QString downloadTooltip{};
    bool operator==(const FileView &) const = default;
};

// A generated document's card and its viewer.
struct ArtifactView {
    Q_GADGET
    QML_VALUE_TYPE(artifactView)
    Q_PROPERTY(QString id MEMBER id FINAL)
    Q_PROPERTY(QString title MEMBER title FINAL)
    Q_PROPERTY(QString kind MEMBER kind FINAL)  // the kind's label
    Q_PROPERTY(bool unverified MEMBER unverified FINAL)
    Q_PROPERTY(QString warning MEMBER warning FINAL)  // "" unless unverified
    Q_PROPERTY(bool hasPdf MEMBER hasPdf FINAL)
    Q_PROPERTY(bool hasDocx MEMBER hasDocx FINAL)
    Q_PROPERTY(QString pdfURL MEMBER pdfURL FINAL)    // "" when there is none
    Q_PROPERTY(QString docxURL MEMBER docxURL FINAL)  // "" when there is none
    Q_PROPERTY(QString pdfTooltip MEMBER pdfTooltip FINAL)
    Q_PROPERTY(QString docxTooltip MEMBER docxTooltip FINAL)
    Q_PROPERTY(QString openTooltip MEMBER openTooltip FINAL)
    Q_PROPERTY(QString subtitle MEMBER subtitle FINAL)
    Q_PROPERTY(QString preview MEMBER preview FINAL)  // "pdf", "markdown" or "placeholder"
    Q_PROPERTY(QString fullContent MEMBER fullContent FINAL)
    Q_PROPERTY(bool hasCopy MEMBER hasCopy FINAL)  // there is text to copy
public:
    QString id{};
    QString title{};
    QString kind{};
    bool unverified = false;
    QString warning{};
    bool hasPdf = false;
    bool hasDocx = false;
    QString pdfURL{};
    QString docxURL{};
    QString pdfTooltip{};
    QString docxTooltip{};
    QString openTooltip{};
    QString subtitle{};
    QString preview{};
    QString fullContent{};
    bool hasCopy = false;
    bool operator==(const ArtifactView &) const = default;
};

// One question of a clarifying bundle in its summary.
struct QuestionLine {
    Q_GADGET
    QML_VALUE_TYPE(questionLine)
    Q_PROPERTY(QString id MEMBER id FINAL)
    Q_PROPERTY(QString question MEMBER question FINAL)
    Q_PROPERTY(QString typeLabel MEMBER typeLabel FINAL)
public:
    QString id{};
    QString question{};
    QString typeLabel{};
    bool operator==(const QuestionLine &) const = default;
};

// The summary of a clarifying bundle from the history.
struct QuestionsSummaryView {
    Q_GADGET
    QML_VALUE_TYPE(questionsSummaryView)
    Q_PROPERTY(QString context MEMBER context FINAL)
    Q_PROPERTY(QVariantList questions MEMBER questions FINAL)  // QuestionLine each
public:
    QString context{};
    QVariantList questions{};
    bool operator==(const QuestionsSummaryView &) const = default;
};
