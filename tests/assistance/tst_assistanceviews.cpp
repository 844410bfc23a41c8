#include "activechatstore.h"
#include "apiclient.h"
#include "conversationui.h"
#include "eventbus.h"
#include "eventtransformer.h"
#include "handdrivenanimations.h"
#include "landed.h"
#include "oviastore.h"
#include "palette.h"
#include "qmlharness.h"
#include "screenshots.h"
#include "sessionliststore.h"
#include "standinfixture.h"
#include "testenv.h"

#include <QCoroTask>
#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>

using standin::Reply;
using standin::Request;

namespace {

const QString kCatalog = QStringLiteral("/api/skills-catalog");
const QString kIssues = QStringLiteral("/api/user-issues");
const QString kResearch = QStringLiteral("/api/research");

QJsonObject skill(int id, const char *title, const char *helper, const char *icon, const char *prompt,
                  bool clickable = true)
{
    QJsonObject skill{
        {"id", id}, {"title", title}, {"helper_text", helper}, {"icon", icon}, {"is_clickable", clickable}};
    if (prompt)
        skill.insert(QStringLiteral("prompt_template"), prompt);
    return skill;
}

QByteArray catalogJson()
{
    const auto category = [](const char *name, QJsonArray skills) {
        return QJsonObject{{"name", name}, {"skills", skills}};
    };
    return QJsonDocument(
               QJsonArray{
                   category("Help & Support",
                            {skill(43, "Report an Issue", "Send a bug report straight to the Corvanta team", "flag",
                                   nullptr)}),
                   category(
                       "Court & Litigation",
                       {skill(8, "Court Application", "Research filing requirements for any court application", "Gavel",
                              "I need to file a court application. Find me the latest forms, rules, and "
                              "filing requirements for "),
                        skill(9, "Draft Court Application",
                              "Describe your situation and Corvanta will draft the application", "FileText",
                              "Draft a court application. Before you start, ask me the necessary details. "
                              "Here's my situation: ")}),
                   category("Document Analysis",
                            {skill(21, "Contract Review", "Upload an agreement and Corvanta flags risky clauses",
                                   "FileSearch", nullptr, false)}),
                   category("Legal Research", {skill(1, "Find Judgments", "Search Indian case law on a specific issue",
                                                     "Search", "Find me Indian judgments on ")}),
               })
        .toJson(QJsonDocument::Compact);
}

// The assistance pane beside the chat screen, as the main shell places them.
constexpr const char *kScreen =
    "import QtQuick\n"
    "import Corvanta.Assistance\n"
    "import Corvanta.ConversationUi\n"
    "import Corvanta.Kit\n"
    "Item {\n"
    "    required property OviaStore ovia\n"
    "    required property QtObject chat\n"
    "    required property QtObject sessions\n"
    "    required property QtObject eventBus\n"
    "    property alias input: view.input\n"
    "    WindowBackground { anchors.fill: parent }\n"
    "    ChatView { id: view; anchors.left: parent.left; anchors.right: pane.left; height: parent.height\n"
    "               chat: parent.chat; eventBus: parent.eventBus; ovia: parent.ovia; sessions: parent.sessions }\n"
    "    AssistancePane { id: pane; width: 320; height: parent.height; anchors.right: parent.right\n"
    "                     ovia: parent.ovia }\n"
    "}\n";

}  // namespace

class AssistanceViewsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> m_server;
    std::unique_ptr<EventBus> m_bus;
    std::unique_ptr<EventTransformer> m_transformer;
    std::unique_ptr<ActiveChatStore> m_chat;
    std::unique_ptr<SessionListStore> m_sessions;
    std::unique_ptr<OviaStore> m_ovia;
    std::unique_ptr<QmlHarness> m_harness;

    QQuickItem *item(const QString &name) const
    {
        QQuickItem *found = findItem(m_harness->window()->contentItem(), name);
        if (!found)
            qWarning("no item %s", qPrintable(name));
        return found;
    }
    QString draft() const { return m_harness->root()->property("input").toString(); }

    bool loadScreen(bool withCatalog = true)
    {
        m_bus->connect();
        if (!QTest::qWaitFor([&] { return m_bus->isConnected(); }, 10000))
            return false;
        if (!m_harness->loadSource(kScreen,
                                   {{"ovia", QVariant::fromValue<QObject *>(m_ovia.get())},
                                    {"chat", QVariant::fromValue<QObject *>(m_chat.get())},
                                    {"sessions", QVariant::fromValue<QObject *>(m_sessions.get())},
                                    {"eventBus", QVariant::fromValue<QObject *>(m_bus.get())}},
                                   QSize(1120, 760)))
            return false;
        if (!withCatalog)
            return m_harness->settle();
        return QTest::qWaitFor([&] { return m_ovia->hasCatalog(); }, 10000) && m_harness->settle();
    }

    // Report mode on, and `text` typed into the composer and sent with Return.
    void reportFromTheComposer(const QString &text)
    {
        m_ovia->setReportMode(true);
        m_harness->settle();
        m_harness->click(item("chat.input"));
        m_harness->type(text);
        m_harness->key(Qt::Key_Return);
    }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Inter"))); }

    void init()
    {
        testenv::resetConfig();
        Palette::instance()->setAppearance(QStringLiteral("light"));
        m_server = std::make_unique<StandinFixture>();
        m_bus = std::make_unique<EventBus>(m_server->baseUrl(), m_server->tokenProvider());
        m_transformer = std::make_unique<EventTransformer>(*m_bus);
        m_chat = std::make_unique<ActiveChatStore>(&m_server->api, m_transformer.get());
        m_sessions = std::make_unique<SessionListStore>(&m_server->api);
        m_ovia = std::make_unique<OviaStore>(&m_server->api, m_transformer.get());
        m_server->route("GET", kCatalog, [](const Request &) { return Reply::json(catalogJson()); });
        m_server->route("POST", kIssues, [](const Request &) {
            return Reply::json(
                QJsonDocument(QJsonObject{{"status", "received"}, {"id", 81}, {"reported_at", "2026-12-14"}}));
        });
        m_server->route("POST", kResearch, [](const Request &) {
            return Reply::json(QJsonDocument(QJsonObject{{"session_id", "s1"}, {"turn_id", "turn-1"}}));
        });
        m_harness = std::make_unique<QmlHarness>();
        installConversationUi(m_harness->engine());
    }

    void cleanup()
    {
        m_harness.reset();
        m_ovia.reset();
        m_sessions.reset();
        m_chat.reset();
        m_transformer.reset();
        m_bus->disconnect();
        m_bus.reset();
        m_server.reset();
    }

    // No tips: the empty state, whose starter prompt lands in the chat's input.
    void emptyPaneWithStarterPrompt()
    {
        QVERIFY2(loadScreen(), qPrintable(m_harness->errors()));
        QCOMPARE(m_server->requestsTo(kCatalog).size(), 1);
        QVERIFY(item("skill.43") && item("skill.1") && item("skill.21"));
        QVERIFY(saveScreenshots(m_harness->window(), QStringLiteral("pane-empty")));

        m_harness->root()->setProperty("input", QStringLiteral("an old draft"));
        m_harness->click(item("tip.starterPrompt"));
        m_harness->settle();
        QCOMPARE(draft(), OviaStore::starterPrompt());
        QVERIFY(!m_ovia->pendingPrompt());

        // Twice, once the chat has taken the first.
        m_harness->root()->setProperty("input", QString());
        m_harness->click(item("tip.starterPrompt"));
        m_harness->settle();
        QCOMPARE(draft(), OviaStore::starterPrompt());
    }

    // Tips from the stream; Insert hands the prompt over and removes the tip.
    void tipsWithInsert()
    {
        QVERIFY2(loadScreen(), qPrintable(m_harness->errors()));
        OviaTip text{QStringLiteral("t1"), QStringLiteral("text"),
                     QStringLiteral("Section 138 notices must go out within 30 days of the bank's memo."), std::nullopt,
                     QDateTime::currentDateTimeUtc()};
        OviaTip suggestion{QStringLiteral("t2"), QStringLiteral("prompt_suggestion"),
                           QStringLiteral("Want a draft of the statutory notice?"),
                           QStringLiteral("Draft a demand notice under Section 138 of the NI Act"),
                           QDateTime::currentDateTimeUtc()};
        m_ovia->setTips({text, suggestion});
        m_harness->settle();
        QVERIFY(!item("tip.starterPrompt")->isVisible());
        QVERIFY(!findItem(m_harness->window()->contentItem(), QStringLiteral("tip.insert.t1")) ||
                !item("tip.insert.t1")->isVisible());
        QVERIFY(saveScreenshots(m_harness->window(), QStringLiteral("pane-tips")));

        m_harness->click(item("tip.insert.t2"));
        m_harness->settle();
        QCOMPARE(draft(), QStringLiteral("Draft a demand notice under Section 138 of the NI Act"));
        QCOMPARE(m_ovia->tips().size(), 1);
    }

    // The hint above the skills reads at 4.5:1 as drawn, by the colour of its
    // strokes, in both appearances.
    void skillsHintContrast_data()
    {
        QTest::addColumn<QString>("look");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void skillsHintContrast()
    {
        QFETCH(QString, look);
        Palette::instance()->setAppearance(look);
        QVERIFY2(loadScreen(), qPrintable(m_harness->errors()));
        QQuickItem *hint = item("ovia.skillsHint");
        QVERIFY(hint && hint->isVisible());
        const double ratio = shownContrast(m_harness->window()->grabWindow(), hint, 0.05);  // the strokes' colour
        qInfo("%s: \"Click a skill\" %.2f:1", qPrintable(look), ratio);
        QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    // Skills that could not load say so, with the reason and Retry, also once
    // the error has been dismissed elsewhere (never "No skills available.");
    // Retry brings them. A catalogue that came empty says there are none.
    void skillsThatCouldNotLoad()
    {
        m_server->route("GET", kCatalog, [](const Request &) {
            return Reply::json(R"({"error":"unavailable","message":"Skills are being updated"})", 503);
        });
        QVERIFY2(loadScreen(false), qPrintable(m_harness->errors()));
        QTRY_VERIFY(!m_ovia->catalogLoading() && m_ovia->lastError().has_value());
        m_harness->settle();
        QQuickItem *failed = item("ovia.skillsFailed");
        QVERIFY(failed && failed->isVisible());
        QCOMPARE(failed->property("heading").toString(), QStringLiteral("Couldn't load the skills."));
        QCOMPARE(failed->property("text").toString(), QStringLiteral("Skills are being updated"));
        QVERIFY(!item("ovia.noSkills")->isVisible());

        m_ovia->clearLastError();  // dismissed: the skills still did not load
        m_harness->settle();
        QVERIFY(failed->isVisible());
        QVERIFY(!item("ovia.noSkills")->isVisible());
        QVERIFY(saveScreenshots(m_harness->window(), QStringLiteral("pane-skills-not-loaded")));

        m_server->route("GET", kCatalog, [](const Request &) { return Reply::json(catalogJson()); });
        m_harness->click(item("ovia.skillsFailed.retry"));
        QTRY_VERIFY(m_ovia->hasCatalog());
        m_harness->settle();
        QVERIFY(item("skill.1") && item("skill.1")->isVisible());
        QVERIFY(!failed->isVisible());
        QVERIFY(!item("ovia.noSkills")->isVisible());

        // A catalogue that came and holds nothing.
        m_ovia->forgetUser();
        m_server->route("GET", kCatalog, [](const Request &) { return Reply::json("[]"); });
        QCoro::waitFor(m_ovia->loadCatalog());
        m_harness->settle();
        QVERIFY(item("ovia.noSkills")->isVisible());
        QVERIFY(!item("ovia.skillsFailed")->isVisible());
    }

    // A skill's prompt goes to the chat; the report skill turns report mode on.
    void skillRows()
    {
        QVERIFY2(loadScreen(), qPrintable(m_harness->errors()));
        // Captions and information rows hide their button: a screen reader finds no nameless one.
        QCOMPARE(unnamedControls(m_harness->window()), QStringList());
        m_harness->click(item("skill.1"));
        m_harness->settle();
        QCOMPARE(draft(), QStringLiteral("Find me Indian judgments on "));

        m_harness->click(item("skill.21"));  // information only
        m_harness->settle();
        QCOMPARE(draft(), QStringLiteral("Find me Indian judgments on "));
        QVERIFY(!m_ovia->reportMode());
    }

    // The arrow keys pressed on a skill leave the pane where the reader has
    // scrolled it: the list has no current row to move and scroll to.
    void arrowKeysOnASkillKeepThePlace()
    {
        QJsonArray skills;
        for (int id = 100; id < 140; ++id)
            skills.append(QJsonObject{{"id", id},
                                      {"title", QStringLiteral("Skill %1").arg(id)},
                                      {"helper_text", "Search Indian case law"},
                                      {"icon", "Search"},
                                      {"is_clickable", true},
                                      {"prompt_template", "Find me "}});
        const QByteArray catalog =
            QJsonDocument(QJsonArray{QJsonObject{{"name", "Legal Research"}, {"skills", skills}}}).toJson();
        m_server->route("GET", kCatalog, [catalog](const Request &) { return Reply::json(catalog); });
        QVERIFY2(loadScreen(), qPrintable(m_harness->errors()));
        QQuickItem *pane = item("chat.assistancePane");
        QVERIFY(pane);
        m_harness->scrollToEnd(pane);
        QQuickItem *skill = item("skill.135");
        QVERIFY(skill && insideVisiblePart(skill));
        QCOMPARE(m_harness->arrowKeysMove(pane, skill), QString());
    }

    // Report mode from the skills list: the banner shows, the text goes out as
    // an issue report naming the conversation, and no research request does.
    void reportFromTheChat()
    {
        ChatMessage question{};
        question.id = QStringLiteral("q1");
        question.content = QStringLiteral("Is Section 420 IPC still in force?");
        ChatMessage answer{};
        answer.id = QStringLiteral("a1");
        answer.role = MessageRole::assistant;
        answer.turnID = QStringLiteral("turn-7");
        answer.content = QStringLiteral("It was replaced by Section 318 of the BNS.");
        m_chat->setSessionID(QStringLiteral("s-7"));
        m_chat->setMessages({question, answer});
        QVERIFY2(loadScreen(), qPrintable(m_harness->errors()));
        m_harness->click(item("skill.43"));
        m_harness->settle();
        QVERIFY(m_ovia->reportMode());
        QVERIFY(item("reportMode.banner") && item("reportMode.banner")->isVisible());
        // The banner says what the report carries: the conversation's reference,
        // which the body below holds, and not its messages, which it lacks.
        QVERIFY(item("reportMode.attachNote"));
        const QString note = item("reportMode.attachNote")->property("text").toString();
        QVERIFY2(note.startsWith(QStringLiteral("We'll attach this conversation's reference and your app + OS info, "
                                                "not the messages themselves")),
                 qPrintable(note));
        QCOMPARE(item("chat.input")->property("placeholder").toString(), QStringLiteral("Describe what went wrong…"));
        m_harness->click(item("chat.input"));
        m_harness->type(QStringLiteral("The answer cites a repealed section."));
        QVERIFY(saveScreenshots(m_harness->window(), QStringLiteral("chat-report-mode")));

        testing::ReplyCounter replies(&m_server->api);
        m_harness->key(Qt::Key_Return);
        QTRY_COMPARE(m_server->requestsTo(kIssues).size(), 1);
        const QJsonObject body = m_server->requestsTo(kIssues)[0].json().object();
        QCOMPARE(body["description"].toString(), QStringLiteral("The answer cites a repealed section."));
        QCOMPARE(body["agent_type"].toString(), QStringLiteral("varo"));
        QCOMPARE(body["page_path"].toString(), QStringLiteral("chat"));
        QCOMPARE(body["session_id"].toString(), QStringLiteral("s-7"));
        const QByteArray sent = m_server->requestsTo(kIssues)[0].body;
        for (const ChatMessage &message : m_chat->messages())
            QVERIFY2(message.content.isEmpty() || !sent.contains(message.content.toUtf8()),
                     qPrintable(message.content));
        QTRY_VERIFY(!m_ovia->reportMode());
        m_harness->settle();
        QVERIFY(!findItem(m_harness->window()->contentItem(), QStringLiteral("reportMode.banner")));
        QCOMPARE(replies.sent(), 1);  // the report alone: no research request on its way
        QVERIFY(m_server->requestsTo(kResearch).isEmpty());
        QCOMPARE(draft(), QString());
    }

    // A refused report says why, keeps report mode and gives the text back.
    void failedReportKeepsTheText()
    {
        m_server->route("POST", kIssues, [](const Request &) {
            return Reply::json(QJsonDocument(QJsonObject{{"detail", "slow down"}}), 429);
        });
        QVERIFY2(loadScreen(), qPrintable(m_harness->errors()));
        reportFromTheComposer(QStringLiteral("Upload keeps failing"));
        QTRY_VERIFY(m_ovia->lastError().has_value());
        m_harness->settle();
        QCOMPARE(draft(), QStringLiteral("Upload keeps failing"));
        QVERIFY(m_ovia->reportMode());
        QObject *alert = m_harness->root()->findChild<QObject *>(QStringLiteral("chat.reportErrorAlert"));
        QVERIFY(alert);
        QVERIFY(alert->property("opened").toBool());
        QVERIFY(saveScreenshots(m_harness->window(), QStringLiteral("chat-report-failed")));
        QCOMPARE(alert->property("message").toString(), OviaStore::rateLimitedText());

        // Cancel on the banner leaves report mode; the draft stays.
        m_ovia->setLastError(std::nullopt);
        m_harness->settle();
        m_harness->click(item("reportMode.cancel"));
        m_harness->settle();
        QVERIFY(!m_ovia->reportMode());
        QCOMPARE(draft(), QStringLiteral("Upload keeps failing"));
    }

    // A refused report never overwrites or drops text: it comes back after what
    // the user typed meanwhile, and one refused while no chat screen shows
    // waits for the next one.
    void failedReportJoinsTheNewDraft()
    {
        m_server->route("POST", kIssues, [](const Request &) {
            return Reply::json(QJsonDocument(QJsonObject{{"detail", "Reports are paused"}}), 503).after(300);
        });
        m_server->holdDelayedReplies(true);  // the refusal comes once the new draft is typed
        QVERIFY2(loadScreen(), qPrintable(m_harness->errors()));
        reportFromTheComposer(QStringLiteral("Upload keeps failing"));
        QCOMPARE(draft(), QString());
        m_harness->type(QStringLiteral("Also, the preview is blank"));
        QTRY_COMPARE(m_server->heldDelays().size(), 1);
        m_server->releaseHeld();
        m_server->holdDelayedReplies(false);
        QTRY_VERIFY(m_ovia->lastError().has_value());
        m_harness->settle();
        QCOMPARE(draft(), QStringLiteral("Also, the preview is blank\n\nUpload keeps failing"));
        QCOMPARE(item("chat.input")->property("text").toString(), draft());
        QVERIFY(m_ovia->returnedDraft().isEmpty());

        m_harness = std::make_unique<QmlHarness>();
        installConversationUi(m_harness->engine());
        UserIssueAPI::SubmitInput input;
        input.description = QStringLiteral("Second try");
        QCoro::waitFor(m_ovia->submitReport(input));
        QVERIFY(m_ovia->lastError().has_value());
        m_ovia->setLastError(std::nullopt);
        QVERIFY2(loadScreen(), qPrintable(m_harness->errors()));
        QCOMPARE(draft(), QStringLiteral("Second try"));
        QVERIFY(m_ovia->returnedDraft().isEmpty());
    }

    // A skill or a tip replaces what the user was typing, and Undo in the
    // composer brings the draft back (Redo the prompt again).
    void promptReplacesTheDraftUndoably_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("skill") << QStringLiteral("skill.1") << QStringLiteral("Find me Indian judgments on ");
        QTest::newRow("tip") << QStringLiteral("tip.insert.t2")
                             << QStringLiteral("Draft a demand notice under Section 138 of the NI Act");
        QTest::newRow("starter") << QStringLiteral("tip.starterPrompt") << OviaStore::starterPrompt();
    }
    void promptReplacesTheDraftUndoably()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, prompt);
        QVERIFY2(loadScreen(), qPrintable(m_harness->errors()));
        if (chosen.startsWith(u"tip.insert")) {
            m_ovia->setTips({OviaTip{QStringLiteral("t2"), QStringLiteral("prompt_suggestion"),
                                     QStringLiteral("Want a draft of the statutory notice?"),
                                     QStringLiteral("Draft a demand notice under Section 138 of the NI Act"),
                                     QDateTime::currentDateTimeUtc()}});
            m_harness->settle();
        }
        m_harness->click(item("chat.input"));
        m_harness->type(QStringLiteral("Bail conditions for an economic offence"));
        m_harness->click(item(chosen));
        m_harness->settle();
        QCOMPARE(draft(), prompt);
        QVERIFY(item("chat.input.text")->hasActiveFocus());

        m_harness->key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(draft(), QStringLiteral("Bail conditions for an economic offence"));
        QCOMPARE(item("chat.input")->property("text").toString(), draft());
        m_harness->key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(draft(), prompt);
    }

    // A filed report says so where the banner was, until it is dismissed (or
    // goes by itself); choosing the report skill again clears it.
    void filedReportIsConfirmed()
    {
        QVERIFY2(loadScreen(), qPrintable(m_harness->errors()));
        m_harness->click(item("skill.43"));
        m_harness->settle();
        m_harness->click(item("chat.input"));
        m_harness->type(QStringLiteral("The answer cites a repealed section."));
        m_harness->key(Qt::Key_Return);
        QTRY_VERIFY(!m_ovia->reportMode());
        QVERIFY(m_ovia->reportSent());
        m_harness->settle();
        QVERIFY(!findItem(m_harness->window()->contentItem(), QStringLiteral("reportMode.banner")));
        QQuickItem *notice = item("reportMode.sent");
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(item("reportMode.sent.text")->property("text").toString(),
                 QStringLiteral("Report sent. Thank you — a teammate will look at it."));
        QVERIFY(saveScreenshots(m_harness->window(), QStringLiteral("chat-report-sent")));

        m_harness->click(item("reportMode.sent.dismiss"));
        m_harness->settle();
        QVERIFY(!m_ovia->reportSent());
        QVERIFY(!findItem(m_harness->window()->contentItem(), QStringLiteral("reportMode.sent")));

        // It also goes by itself, 6 s after it shows.
        HandDrivenAnimations clock;  // the notice's timer runs on it
        m_ovia->setReportSent(true);
        m_harness->settle();
        QVERIFY(item("reportMode.sent"));
        clock.advanceBy(5900);
        m_harness->settle();
        QVERIFY(m_ovia->reportSent());
        clock.advanceBy(200);
        QTRY_VERIFY(!m_ovia->reportSent());

        m_ovia->setReportSent(true);
        m_harness->click(item("skill.43"));
        QVERIFY(m_ovia->reportMode());
        QVERIFY(!m_ovia->reportSent());
    }
};

QTEST_MAIN(AssistanceViewsTest)
#include "tst_assistanceviews.moc"
