// ChatStream: verification of generated answers, and files the agent shares.

#include "chatstream.h"

#include <QCoreApplication>

namespace {

// Tracks the verification of an answer on its message and attaches shared files. A start ties the
// verification id to its parent turn; later events carry only the verification id and find the
// message through the run index. Events that end a verification flush the buffered text first,
// then set the status and clear the progress line.
QString verifyingText()
{
    return QCoreApplication::translate("ChatStream", "Verifying artifact\u2026");
}

}  // namespace

void ChatStream::verification(const VerificationEvent &event)
{
    std::visit(
        Overloaded{
            [&](const verification::Started &e) {
                // Recorded first, because the pass and end events name no turn and are dropped if
                // the id is unknown.
                m_runs.addVerification(e.verificationID, e.parentTurnID);
                m_messages.edit(turnMessageIndex(e.parentTurnID), [&](ChatMessage &m) {
                    // Replaces any earlier run on the message, together with its passes and
                    // verdicts.
                    m.verification = VerificationRun{
                        .verificationId = e.verificationID,
                        .parentTurnId = e.parentTurnID,
                        .status = QStringLiteral("verifying"),
                    };
                    m.liveProgress = verifyingText();
                });
            },
            [&](const verification::PassStarted &e) {
                const auto i = verificationMessageIndex(e.verificationID);
                if (!i)
                    return;
                m_messages.edit(*i, [&](ChatMessage &m) {
                    m.liveProgress = e.passType.isEmpty() ? verifyingText()
                                                          : QCoreApplication::translate(
                                                                "ChatStream", "Verifying artifact \u2014 %1 pass\u2026")
                                                                .arg(e.passType);
                });
            },
            [&](const verification::PassCompleted &e) {
                const auto i = verificationMessageIndex(e.verificationID);
                // The edit below dereferences the run, so a message that holds none is left alone.
                if (!i || !m_messages.verificationAt(*i))
                    return;
                m_messages.edit(*i, [&](ChatMessage &m) {
                    VerificationRun &run = *m.verification;
                    run.passes.append(e.pass);
                    // Other pass types are listed among the passes but set neither verdict. The
                    // comparison is case-sensitive.
                    if (e.pass.passType == u"intent")
                        run.intentVerdict = e.pass.verdict;
                    else if (e.pass.passType == u"source")
                        run.sourceVerdict = e.pass.verdict;
                });
            },
            [&](const verification::Completed &e) {
                // Flushed before the lookup, since committing text can append a message.
                flushThinking();
                flushAnswer();
                if (const auto i = verificationMessageIndex(e.verificationID)) {
                    m_messages.edit(*i, [&](ChatMessage &m) {
                        if (m.verification) {
                            VerificationRun &run = *m.verification;
                            run.overallVerdict = e.overallVerdict;
                            // A verdict missing here keeps the one its pass reported.
                            if (e.intentVerdict)
                                run.intentVerdict = e.intentVerdict;
                            if (e.sourceVerdict)
                                run.sourceVerdict = e.sourceVerdict;
                            // Case is ignored, so "pass" and "PASS" both give passed; everything
                            // else, an empty verdict included, gives failed.
                            run.status = e.overallVerdict.toUpper() == u"PASS" ? QStringLiteral("passed")
                                                                               : QStringLiteral("failed");
                        }
                        m.liveProgress.reset();
                    });
                }
            },
            [&](const verification::FailedMaxRetries &e) {
                endVerification(e.verificationID, QStringLiteral("unverified"));
            },
            [&](const verification::Crashed &e) { endVerification(e.verificationID, QStringLiteral("crashed")); },
        },
        event);
}

// The shared ending for runs that stop without an overall verdict: passes and verdicts gathered so
// far stay, and only the status changes. The progress line is cleared even if the message holds no
// run.
void ChatStream::endVerification(const QString &verificationID, const QString &status)
{
    flushThinking();
    flushAnswer();
    if (const auto i = verificationMessageIndex(verificationID)) {
        m_messages.edit(*i, [&](ChatMessage &m) {
            if (m.verification)
                m.verification->status = status;
            m.liveProgress.reset();
        });
    }
}

void ChatStream::documentShared(const SharedFile &file)
{
    flushThinking();
    flushAnswer();
    qCInfo(lcChat, "document_shared: id=%lld name=%s turn=%s", qlonglong(file.id), qUtf8Printable(file.filename),
           qUtf8Printable(file.turnID.value_or(QStringLiteral("nil"))));

    // The latest message of the file's turn, else the last answer.
    std::optional<qsizetype> target;
    if (file.turnID)
        target = m_index.lastOfTurn(*file.turnID);
    if (!target)
        target = m_index.lastAnswer();
    // A new message is started only when the turn has none and there is no answer to fall back on.
    const qsizetype i = target ? *target : turnMessageIndex(file.turnID);

    const QList<SharedFile> held = m_messages.at(i).sharedFiles;
    const bool known = std::any_of(held.cbegin(), held.cend(), [&](const SharedFile &f) {
        // An id of 0 never counts as a match, so such files are told apart by URL alone: two with
        // id 0 and different URLs are both kept, while a second file with id 7 is skipped even if
        // its URL differs.
        return (file.id != 0 && f.id == file.id) || f.url == file.url;
    });
    if (!known)
        m_messages.edit(i, [&](ChatMessage &m) { m.sharedFiles.append(file); });
}
