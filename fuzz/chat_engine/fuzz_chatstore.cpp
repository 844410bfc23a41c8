// Arbitrary bytes as the body of the event stream, carried on into the open
// conversation as the app carries it: each data line through the envelope
// parser and the transformer, whose handler is the chat store's, so the events
// edit the conversation's messages and the chips of the documents staged in the
// composer. Then every row of both list models is read, role by role, and:
// - both models pass Qt's model tester (fatal on the first fault);
// - the list's single reads (id, turn, role, runs, verification) equal the
//   message they come from, and the list packs and unpacks to the same messages;
// - the message index finds what a scan of the messages finds (each turn's first
//   and last message, the last answer, the holder of each run and verification,
//   whether a run is running);
// - the chips stay the staged ones, in their order; a chip never goes back
//   (uploading, then reading, then ready or failed); a ready chip has no error;
//   a document's reasoning keeps at most its last 4000 characters.
//
// The first byte: its low four bits pick the chunk length (as fuzz_stream's
// seeds have it: "7" is 8 bytes), its high bits how the conversation stands:
//   bit 4  the conversation "session-1" is open (else none is, and events with a
//          session id belong to another conversation);
//   bit 5  the buffered text is committed after every event, as if the flush
//          interval ended between events (else only at the end);
//   bit 6  no document is staged;
//   bit 7  three minutes pass between events (long turns end with the
//          notification and the spoken summary), else one second.
// Staged: "Sale deed.pdf" still uploading, "Lease.docx" read as document 41,
// "FIR.pdf" read as document 42.
// Seeds: the stand-in's research scripts as stream bodies, and corpus/ (a
// document's intake, events of another conversation, delegated runs and a
// verification).
#include "activechatstore.h"
#include "apiclient.h"
#include "chatstoreinternals.h"
#include "eventtransformer.h"
#include "fuzzstream.h"
#include "textlimits.h"

#include <QAbstractItemModelTester>
#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

void fail(const char *what)
{
    std::fprintf(stderr, "chat store fuzz check failed: %s\n", what);
    std::abort();
}

void check(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

// The application the store's timer and settings need, once; the settings
// (notifications, spoken summaries: their defaults) in a throwaway folder.
APIClient &client()
{
    static QTemporaryDir home;
    static int argc = 1;
    static char name[] = "fuzz_chatstore";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = [] {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
    // Never asked: nothing here sends a request.
    static APIClient api(QUrl(QStringLiteral("http://127.0.0.1:9")));
    return api;
}

int rank(IntakeChip::Status status)
{
    switch (status) {
        case IntakeChip::Status::uploading:
            return 0;
        case IntakeChip::Status::reading:
            return 1;
        case IntakeChip::Status::ready:
        case IntakeChip::Status::failed:
            return 2;
    }
    return -1;
}

QList<IntakeChip> stagedChips()
{
    using S = IntakeChip::Status;
    return {
        IntakeChip{.id = QStringLiteral("chip-1"), .filename = QStringLiteral("Sale deed.pdf")},
        IntakeChip{.id = QStringLiteral("chip-2"),
                   .documentID = 41,
                   .filename = QStringLiteral("Lease.docx"),
                   .status = S::reading},
        IntakeChip{.id = QStringLiteral("chip-3"),
                   .documentID = 42,
                   .filename = QStringLiteral("FIR.pdf"),
                   .status = S::reading},
    };
}

void readModel(QAbstractItemModel *model)
{
    const QList<int> roles = model->roleNames().keys();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        check(index.isValid(), "a row without an index");
        for (const int role : roles)
            (void)model->data(index, role);
    }
}

void checkChips(const QList<IntakeChip> &before, const QList<IntakeChip> &after)
{
    check(after.size() == before.size(), "an event added or removed a chip");
    for (qsizetype i = 0; i < after.size(); ++i) {
        const IntakeChip &was = before[i];
        const IntakeChip &chip = after[i];
        check(chip.id == was.id && chip.filename == was.filename, "a chip changed its id, name or place");
        check(rank(chip.status) >= rank(was.status), "a chip went back");
        check(chip.status != IntakeChip::Status::ready || !chip.errorMessage, "a ready chip keeps an error");
        check(characterCount(chip.readingReasoning) <= StreamBuffer::thinkingCharacterLimit,
              "a document's reasoning is longer than its limit");
        (void)chip.statusText();
    }
}

void checkMessages(ActiveChatStore &store)
{
    ActiveChatStoreInternals inside(store);
    const MessageList &list = inside.messageList();
    const MessageIndex &index = inside.messageIndex();
    const QList<ChatMessage> messages = store.messages();
    check(messages.size() == store.messageModel()->rowCount(), "the model's rows are not the messages");

    std::optional<qsizetype> lastAnswer;
    bool running = false;
    QHash<QString, qsizetype> firstOfTurn, lastOfTurn, holder, verifier;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const ChatMessage &m = messages[i];
        check(list.idAt(i) == m.id, "idAt differs from the message");
        check(list.turnIDAt(i) == m.turnID, "turnIDAt differs from the message");
        check(list.roleAt(i) == m.role, "roleAt differs from the message");
        check(list.delegateRunsAt(i) == m.delegateRuns, "delegateRunsAt differs from the message");
        const VerificationRun *verification = list.verificationAt(i);
        check(bool(verification) == bool(m.verification), "verificationAt differs from the message");
        if (verification)
            check(*verification == *m.verification, "verificationAt differs from the message");

        if (m.role == MessageRole::assistant)
            lastAnswer = i;
        if (m.role != MessageRole::user && m.turnID) {
            firstOfTurn.insert(*m.turnID, firstOfTurn.value(*m.turnID, i));
            lastOfTurn.insert(*m.turnID, i);
        }
        for (const DelegateRun &run : m.delegateRuns) {
            running = running || run.status == ToolStatus::running;
            if (!holder.contains(run.id))
                holder.insert(run.id, i);
        }
        if (m.verification && !verifier.contains(m.verification->verificationId))
            verifier.insert(m.verification->verificationId, i);
    }
    check(index.lastAnswer() == lastAnswer, "the index's last answer is not the last answer");
    check(index.hasRunningDelegates() == running, "the index is wrong about running delegated runs");
    check(store.hasRunningDelegates() == running, "hasRunningDelegates is wrong");
    for (auto it = firstOfTurn.cbegin(); it != firstOfTurn.cend(); ++it)
        check(index.firstOfTurn(it.key()) == it.value(), "the index's first message of a turn is wrong");
    for (auto it = lastOfTurn.cbegin(); it != lastOfTurn.cend(); ++it)
        check(index.lastOfTurn(it.key()) == it.value(), "the index's last message of a turn is wrong");
    for (auto it = holder.cbegin(); it != holder.cend(); ++it)
        check(index.holdingRun(it.key()) == it.value(), "the index's holder of a run is wrong");
    for (auto it = verifier.cbegin(); it != verifier.cend(); ++it)
        check(index.showingVerification(it.key()) == it.value(), "the index's message of a verification is wrong");

    // Packed and unpacked again, the conversation is the same.
    store.setMessages(messages);
    check(store.messages() == messages, "packing changed a message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    APIClient &api = client();
    const qsizetype chunk = 1 + data[0] % 16;
    const bool open = data[0] & 0x10;
    const bool flushEach = data[0] & 0x20;
    const bool staged = !(data[0] & 0x40);
    const qint64 step = (data[0] & 0x80) ? 180'000 : 1'000;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    EventTransformer transformer;
    ActiveChatStore store(&api, &transformer);
    QDateTime clock(QDate(2025, 3, 14), QTime(9, 30), Qt::UTC);
    store.setClock([&clock] { return clock; });
    store.setCompletionSoundPlayer([] {});
    store.setResearchCompleteNotifier([](QString sessionID, QString) -> QCoro::Task<> {
        check(!sessionID.isEmpty(), "a notification without its conversation");
        co_return;
    });
    store.setSpeaker([](const QString &text, const std::optional<QString> &, const std::optional<QString> &,
                        const QString &) { check(!text.trimmed().isEmpty(), "an empty summary was spoken"); });
    if (open)
        store.setSessionID(QStringLiteral("session-1"));
    if (staged)
        store.setIntakeChips(stagedChips());
    QAbstractItemModelTester messagesTester(store.messageModel(),
                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester chipsTester(store.intakeChipModel(),
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);

    ActiveChatStoreInternals inside(store);
    QList<IntakeChip> chips = store.intakeChips();
    transformer.subscribe([&](const TransformedEvent &) {
        if (flushEach)
            inside.flushBuffered();
        checkChips(chips, store.intakeChips());
        chips = store.intakeChips();
        clock = clock.addMSecs(step);
    });

    fuzzing::feedStream(body, chunk, transformer);
    inside.flushBuffered();

    checkChips(chips, store.intakeChips());
    readModel(store.messageModel());
    readModel(store.intakeChipModel());
    checkMessages(store);
    return 0;
}
