#include "contrast.h"
#include "conversationfinder.h"
#include "conversationui.h"
#include "linkopener.h"
#include "markdownblockmodel.h"
#include "markdownparser.h"
#include "markdowntablerowmodel.h"
#include "markdowntestutil.h"
#include "palette.h"
#include "qmlharness.h"

#include <QAccessible>
#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QJSValue>
#include <QQuickItem>
#include <QTest>

#include <functional>

using namespace markdowntest;

namespace {

const QByteArray kPage = R"(
import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

Rectangle {
    property alias text: markdown.text
    width: 720
    height: Math.max(200, markdown.implicitHeight + 40)
    color: Theme.surface

    MarkdownView {
        id: markdown
        objectName: "markdown"
        x: 20
        y: 20
        width: parent.width - 40
    }
}
)";

// The view in a scrolled list, as in a chat.
const QByteArray kScrolledPage = R"(
import Corvanta.ConversationUi
import QtQuick
Flickable {
    property alias text: markdown.text
    width: 720
    height: 400
    contentHeight: markdown.implicitHeight
    MarkdownView {
        id: markdown
        objectName: "markdown"
        width: 720
    }
}
)";

void collectItems(QQuickItem *item, const char *className, QList<QQuickItem *> &items)
{
    if (item->inherits(className) && item->isVisible())
        items.append(item);
    for (QQuickItem *child : item->childItems())
        collectItems(child, className, items);
}

// A table of `rows` body rows: a case, a link to its source and a note.
QString caseTable(int rows)
{
    QString text = QStringLiteral("| Case | Source | Note |\n|---|---|---|");
    for (int i = 0; i < rows; ++i)
        text += QStringLiteral("\n| Rao v. State %1 | [Act %1](https://www.indiacode.nic.in/a%1) | held %1 |").arg(i);
    return text;
}

}  // namespace

class MarkdownViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyBlockKind_data();
    void linksReadOnTheCard_data();
    void linksReadOnTheCard();
    void everyBlockKind();
    void htmlAndMarks();
    void blocksAreTwelveApart();
    void textIsSelectableAndRead();
    void nestedItemsStandUnderTheirParent();
    void linksOpenOnlyOverHttp();
    void onlyWebAddressesAreLinks_data();
    void onlyWebAddressesAreLinks();
    void linkNoticeIsMadeWhenALinkIsRefused();
    void streamingKeepsEarlierBlocks();
    void emptyTextTakesNoHeight();
    void longTextShowsOnlyWhatIsNearTheScreen();
    void streamingTableKeepsItsRows();
    void tableRowWorks_data();
    void tableRowWorks();
    void tableColumnsKeepTheirWidths();
    void tableRowEstimateIsItsHeight_data();
    void tableRowEstimateIsItsHeight();
    void blockEstimateIsItsHeight_data();
    void blockEstimateIsItsHeight();

private:
    bool load(const QString &text);
    QQuickItem *block(int index) const
    {
        return findItem(m_harness->window()->contentItem(), QStringLiteral("markdown.block.%1").arg(index));
    }
    QList<QQuickItem *> textItems(const char *className) const;
    // The cell views of a table's body row; none when the row has no cells made.
    QList<QQuickItem *> rowCells(int row) const
    {
        QList<QQuickItem *> cells;
        if (QQuickItem *item =
                findItem(m_harness->window()->contentItem(), QStringLiteral("markdown.tableRow.%1").arg(row)))
            collectItems(item, "QQuickTextEdit", cells);
        return cells;
    }
    // Scrolls the page's list to its end, where heights settle as blocks are first shown.
    void scrollToEnd()
    {
        auto *list = m_harness->root();
        for (int i = 0; i < 5; ++i) {
            list->setProperty("contentY",
                              std::max<qreal>(0, list->property("contentHeight").toReal() - list->height()));
            m_harness->settle();
        }
    }
    // Clicks the first link of a text item; returns the link clicked.
    QString clickFirstLink(QQuickItem *edit);

    std::unique_ptr<QmlHarness> m_harness;
    QList<QUrl> m_opened;
    bool m_browser = true;  // what the fake browser answers
};

void MarkdownViewTest::initTestCase()
{
    QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
    LinkOpener::instance()->setOpener([this](const QUrl &url) {
        m_opened.append(url);
        return m_browser;
    });
}

void MarkdownViewTest::init()
{
    Palette::instance()->setAppearance(QStringLiteral("light"));
    m_opened.clear();
    m_browser = true;
    m_harness = std::make_unique<QmlHarness>();
    installConversationUi(m_harness->engine());
}

void MarkdownViewTest::cleanup()
{
    m_harness.reset();
}

bool MarkdownViewTest::load(const QString &text)
{
    if (!m_harness->loadSource(kPage, {{QStringLiteral("text"), text}}, QSize(720, 1500))) {
        qWarning() << m_harness->errors();
        return false;
    }
    m_harness->settle();
    m_harness->window()->resize(720, int(m_harness->root()->height()));
    m_harness->settle();
    return true;
}

QList<QQuickItem *> MarkdownViewTest::textItems(const char *className) const
{
    QList<QQuickItem *> items;
    collectItems(m_harness->window()->contentItem(), className, items);
    return items;
}

void MarkdownViewTest::everyBlockKind_data()
{
    QTest::addColumn<QString>("appearance");
    QTest::newRow("light") << "light";
    QTest::newRow("dark") << "dark";
}

// The fixture with every block kind, for a person to look at in both appearances.
void MarkdownViewTest::everyBlockKind()
{
    QFETCH(QString, appearance);
    Palette::instance()->setAppearance(appearance);
    QVERIFY(load(fixture(QStringLiteral("every-block.md"))));
    auto *view = m_harness->find(QStringLiteral("markdown"));
    QVERIFY(view);
    QCOMPARE(view->property("blockCount").toInt(), 16);
    const QString path = m_harness->screenshot(QStringLiteral("markdown-every-block-") + appearance);
    QVERIFY(!path.isEmpty());
    qInfo("screenshot: %s", qPrintable(path));

    // The code block's framed background is the text-view colour of the appearance.
    const QImage shot = m_harness->window()->grabWindow();
    QQuickItem *code = block(13);
    QVERIFY(code);
    const QPointF inside = code->mapToScene(QPointF(code->width() - 6, code->height() - 6));
    QCOMPARE(shot.pixelColor(inside.toPoint()), QColor(appearance == QLatin1String("dark") ? "#1e1e1e" : "#ffffff"));

    // The table's frame shows round its header row too: its top edge and its
    // left edge beside the header differ from the header's background.
    QQuickItem *table = block(12);
    QVERIFY(table);
    const QPoint header = table->mapToScene(QPointF(40, 6)).toPoint();
    const QPoint topEdge = table->mapToScene(QPointF(40, 0)).toPoint();
    const QPoint leftEdge = table->mapToScene(QPointF(0, 16)).toPoint();
    QVERIFY2(shot.pixelColor(topEdge) != shot.pixelColor(header), qPrintable(shot.pixelColor(header).name()));
    QVERIFY2(shot.pixelColor(leftEdge) != shot.pixelColor(header), qPrintable(shot.pixelColor(header).name()));
}

// An answer of HTML, raised and lowered marks and a drafted notice's
// placeholders, for a person to look at: every word shows, cells apart.
void MarkdownViewTest::htmlAndMarks()
{
    QVERIFY(
        load(u"<h2>Held</h2>\n\n<p>The accused is <b>not</b> liable.</p>\n\n"
             "Decided in 2019<sup>1,2</sup>, 1881<sup>1–3</sup> and 2020<sup>4</sup>; H<sub>2</sub>O, x<sub>ij</sub>."
             "\n\n| Party | Role |\n|---|---|\n| <td>Asha</td><td>Rao</td> | accused<br>appellant |\n\n"
             "<details><summary>Facts</summary>The cheque bounced.</details>\n\nTo,\n<name>\n<address>"_qs));
    auto *view = m_harness->find(QStringLiteral("markdown"));
    QVERIFY(view);
    QCOMPARE(view->property("blockCount").toInt(), 6);
    const QString path = m_harness->screenshot(QStringLiteral("markdown-html-and-marks"));
    QVERIFY(!path.isEmpty());
    qInfo("screenshot: %s", qPrintable(path));
}

void MarkdownViewTest::linksReadOnTheCard_data()
{
    QTest::addColumn<QString>("appearance");
    QTest::newRow("light") << "light";
    QTest::newRow("dark") << "dark";
}

// A link's colour reads on the answer's card and on a text view by the
// contrast ratio of WCAG 2.1 for text (4.5:1), in both appearances.
void MarkdownViewTest::linksReadOnTheCard()
{
    QFETCH(QString, appearance);
    Palette::instance()->setAppearance(appearance);
    QVERIFY(load(QStringLiteral("See [Dashrath Rupsingh Rathod](https://indiankanoon.org/doc/1/) on jurisdiction.")));
    auto *view = m_harness->find(QStringLiteral("markdown"));
    QVERIFY(view);
    auto *blocks = view->findChild<MarkdownBlockModel *>();
    QVERIFY(blocks);
    const bool dark = appearance == QLatin1String("dark");
    for (const QColor &under : {Palette::surface(dark), Palette::textBackground(dark)}) {
        const double ratio = contrast::ratio(blocks->linkColor(), under);
        QVERIFY2(ratio >= 4.5,
                 qPrintable(QStringLiteral("%1 on %2: %3").arg(blocks->linkColor().name(), under.name()).arg(ratio)));
    }
}

void MarkdownViewTest::blocksAreTwelveApart()
{
    QVERIFY(load(fixture(QStringLiteral("every-block.md"))));
    for (int i = 0; block(i + 1); ++i) {
        const qreal gap = block(i + 1)->y() - (block(i)->y() + block(i)->height());
        QVERIFY2(qFuzzyCompare(gap, 12.0), qPrintable(QStringLiteral("gap after block %1 is %2").arg(i).arg(gap)));
        QVERIFY(block(i)->height() > 0);
    }
    // Level-1 and level-2 headings carry 8 more above their text; level 3 none.
    const auto textTop = [](QQuickItem *heading) { return heading->childItems().front()->childItems().front()->y(); };
    QCOMPARE(textTop(block(0)), 8.0);
    QCOMPARE(textTop(block(2)), 8.0);
    QCOMPARE(textTop(block(8)), 0.0);
    QCOMPARE(block(9)->height(), block(10)->height());  // two quotes, each its own block
}

void MarkdownViewTest::textIsSelectableAndRead()
{
    QAccessible::setActive(true);
    QVERIFY(
        load(QStringLiteral("# A **bold** title\n\nSome *soft* text with `code`.\n\n3. first\n\n```sh\nls *\n```\n\n| "
                            "H |\n|---|\n| *c* |")));
    for (QQuickItem *edit : textItems("QQuickTextEdit")) {
        QVERIFY(edit->property("readOnly").toBool());
        QVERIFY(edit->property("selectByMouse").toBool());
    }
    QStringList selectable;
    for (QQuickItem *edit : textItems("QQuickTextEdit"))
        selectable.append(edit->property("text").toString().contains(u'<') ? QStringLiteral("rich")
                                                                           : QStringLiteral("plain"));
    QCOMPARE(selectable, (QStringList{"rich", "rich", "plain", "rich"}));  // paragraph, item, code, cell

    // What a screen reader finds, in order: every text, by its words, never markup.
    QStringList read;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        if (!node)
            return;
        const QString name = node->text(QAccessible::Name);
        if (!name.isEmpty() && (node->role() == QAccessible::StaticText || node->role() == QAccessible::Heading))
            read.append(QStringLiteral("%1:%2").arg(node->role() == QAccessible::Heading ? "heading" : "text", name));
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(m_harness->window()));
    QCOMPARE(read, (QStringList{"heading:A bold title", "text:Some soft text with code.", "text:1. first", "text:sh",
                                "text:ls *", "text:H", "text:c"}));
    QAccessible::setActive(false);
}

// A nested item is a list item drawn further in than its parent, and the list
// it interrupts numbers on; a screen reader reads each marker with its item.
void MarkdownViewTest::nestedItemsStandUnderTheirParent()
{
    QAccessible::setActive(true);
    QVERIFY(load(QStringLiteral("1. one\n2. two\n   - nested\n     1. deeper\n3. three")));
    const QString path = m_harness->screenshot(QStringLiteral("markdown-nested-list"));
    QVERIFY(!path.isEmpty());
    qInfo("screenshot: %s", qPrintable(path));

    QList<qreal> textLeft;
    QStringList read;
    for (int i = 0; i < 5; ++i) {
        QQuickItem *item = block(i);
        QVERIFY(item);
        QCOMPARE(item->property("kind").toInt(), int(MarkdownBlockModel::ListItem));
        QList<QQuickItem *> edits;
        collectItems(item, "QQuickTextEdit", edits);
        QCOMPARE(edits.size(), 1);
        textLeft.append(edits.front()->mapToScene(QPointF()).x());
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(edits.front());
        QVERIFY(node);
        read.append(node->text(QAccessible::Name));
    }
    QCOMPARE(read, (QStringList{"1. one", "2. two", u"\u25e6 nested"_qs, "1. deeper", "3. three"}));
    // Numbers of one width or another, but a level is 20 pixels.
    QVERIFY(std::abs(textLeft[1] - textLeft[0]) < 4);
    QVERIFY(std::abs(textLeft[4] - textLeft[0]) < 4);
    QVERIFY2(textLeft[2] > textLeft[1] + 10, qPrintable(QString::number(textLeft[2] - textLeft[1])));
    QVERIFY2(textLeft[3] > textLeft[2] + 10, qPrintable(QString::number(textLeft[3] - textLeft[2])));
    QAccessible::setActive(false);
}

void MarkdownViewTest::linksOpenOnlyOverHttp()
{
    QVERIFY(load(QStringLiteral("[Act](https://www.indiacode.nic.in/a) and [local](file:///etc/passwd)")));
    QQuickItem *edit = textItems("QQuickTextEdit").value(0);
    QVERIFY(edit);
    // Click on each link where the text layout puts it.
    QStringList clicked;
    for (int x = 0; x < int(edit->width()); x += 2) {
        QString link;
        QMetaObject::invokeMethod(edit, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x), Q_ARG(qreal, 6));
        if (!link.isEmpty() && !clicked.contains(link)) {
            clicked.append(link);
            m_harness->click(edit);  // focus first, then the link itself
            QTest::mouseClick(m_harness->window(), Qt::LeftButton, Qt::NoModifier,
                              edit->mapToScene(QPointF(x + 1, 6)).toPoint());
            m_harness->settle();
        }
    }
    // The file link is no link at all: its words are plain text.
    QCOMPARE(clicked, (QStringList{"https://www.indiacode.nic.in/a"}));
    QCOMPARE(m_opened, (QList<QUrl>{QUrl(QStringLiteral("https://www.indiacode.nic.in/a"))}));
}

QString MarkdownViewTest::clickFirstLink(QQuickItem *edit)
{
    for (int x = 0; x < int(edit->width()); x += 2) {
        QString link;
        QMetaObject::invokeMethod(edit, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x), Q_ARG(qreal, 6));
        if (link.isEmpty())
            continue;
        m_harness->click(edit);  // focus first, then the link itself
        QTest::mouseClick(m_harness->window(), Qt::LeftButton, Qt::NoModifier,
                          edit->mapToScene(QPointF(x + 1, 6)).toPoint());
        m_harness->settle();
        return link;
    }
    return {};
}

void MarkdownViewTest::onlyWebAddressesAreLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("browser");   // whether a browser takes a web link
    QTest::addColumn<QString>("alert");  // the link the window's alert offers, "" for none
    QTest::newRow("javascript") << "javascript:alert(1)" << true << "";
    QTest::newRow("data") << "data:text/html,hello" << true << "";
    QTest::newRow("file") << "file:///etc/passwd" << true << "";
    QTest::newRow("https") << "https://www.indiacode.nic.in/a" << true << "";
    QTest::newRow("https, no browser") << "https://www.indiacode.nic.in/a" << false << "https://www.indiacode.nic.in/a";
}

// Only a web address is a link (what a copied selection carries, too): any
// other keeps its words as plain text, with nothing to click. A web link that
// no browser takes is told once, by the window's alert, not under the text.
void MarkdownViewTest::onlyWebAddressesAreLinks()
{
    QFETCH(QString, link);
    QFETCH(bool, browser);
    QFETCH(QString, alert);
    m_browser = browser;
    const auto dismiss = qScopeGuard([] { LinkOpener::instance()->dismissFailure(); });
    QVERIFY(load(QStringLiteral("See [the notice](%1) before replying.").arg(link)));
    const auto noticeShown = [this] {
        QQuickItem *notice = m_harness->find(QStringLiteral("markdown.linkNotice"));
        return notice && notice->isVisible();
    };
    QVERIFY(!noticeShown());
    QQuickItem *edit = textItems("QQuickTextEdit").value(0);
    QVERIFY(edit);
    const bool web = link.startsWith(QStringLiteral("https:"));
    QCOMPARE(clickFirstLink(edit), web ? link : QString());
    QCOMPARE(m_opened.size(), web ? 1 : 0);
    QCOMPARE(LinkOpener::instance()->failedLink(), alert);
    m_harness->settle();
    QVERIFY(!noticeShown());
}

// The notice under the text that says why a link was refused is made at the
// first refusal, not with every answer: a conversation shows many answers and
// hardly one ever refuses a link. Once made it shows under the text, and the
// view grows to hold it.
void MarkdownViewTest::linkNoticeIsMadeWhenALinkIsRefused()
{
    QVERIFY(load(QStringLiteral("See [the notice](https://www.indiacode.nic.in/a) before replying.")));
    auto *view = m_harness->find(QStringLiteral("markdown"));
    QVERIFY(view);
    QVERIFY(!m_harness->find(QStringLiteral("markdown.linkNotice")));
    const qreal textHeight = view->implicitHeight();
    auto *blocks = view->property("blocks").value<MarkdownBlockModel *>();
    QVERIFY(blocks);
    QVERIFY(!blocks->openLink(QStringLiteral("file:///etc/passwd")));
    m_harness->settle();
    QQuickItem *notice = m_harness->find(QStringLiteral("markdown.linkNotice"));
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QVERIFY(!notice->property("text").toString().isEmpty());
    QCOMPARE_GT(notice->y(), textHeight - 1);
    QCOMPARE(view->implicitHeight(), notice->y() + notice->height());
    QCOMPARE(m_opened.size(), 0);
}

// While an answer grows, the views of finished blocks stay the same objects.
void MarkdownViewTest::streamingKeepsEarlierBlocks()
{
    const QString answer = fixture(QStringLiteral("answers/cheque-bounce.md"));
    QVERIFY(load(answer.left(400)));
    QQuickItem *first = block(0);
    QVERIFY(first);
    QPointer<QObject> firstView = first->property("item").value<QObject *>();
    auto *root = m_harness->root();
    for (qsizetype length = 440; length <= answer.size() + 40; length += 40) {
        root->setProperty("text", answer.left(length));
        QCoreApplication::processEvents();
    }
    m_harness->settle();
    QCOMPARE(block(0), first);
    QVERIFY(firstView);
    QCOMPARE(block(0)->property("item").value<QObject *>(), firstView.data());
    const QList<MarkdownBlock> expected = MarkdownView::parseBlocks(MarkdownView::preprocess(answer));
    QCOMPARE(m_harness->find(QStringLiteral("markdown"))->property("blockCount").toInt(), expected.size());
}

void MarkdownViewTest::emptyTextTakesNoHeight()
{
    QVERIFY(load(QString()));
    auto *view = m_harness->find(QStringLiteral("markdown"));
    QCOMPARE(view->property("blockCount").toInt(), 0);
    QCOMPARE(view->implicitHeight(), 0.0);
    m_harness->root()->setProperty("text", QStringLiteral("<thinking>not yet closed"));
    m_harness->settle();
    QVERIFY(view->implicitHeight() > 0);  // an open tag shows as text until it closes
    m_harness->root()->setProperty("text", QStringLiteral("<thinking>not yet closed</thinking>"));
    m_harness->settle();
    QCOMPARE(view->implicitHeight(), 0.0);
}

// In a scrolled list a long answer has views only for the blocks near the
// screen; scrolling moves them along, and what is shown is still selectable.
void MarkdownViewTest::longTextShowsOnlyWhatIsNearTheScreen()
{
    QString answer;
    for (int i = 0; i < 12; ++i)
        answer += fixture(QStringLiteral("answers/cheque-bounce.md")) + QStringLiteral("\n\n");
    QVERIFY2(m_harness->loadSource(kScrolledPage, {{QStringLiteral("text"), answer}}, QSize(720, 400)),
             qPrintable(m_harness->errors()));
    m_harness->settle();
    auto *view = m_harness->find(QStringLiteral("markdown"));
    const int total = view->property("blockCount").toInt();
    QVERIFY(total > 100);
    const auto hasView = [this](int index) {
        QQuickItem *item = block(index);
        return item && item->property("item").value<QObject *>() != nullptr;
    };
    const auto shownCount = [&] {
        int shown = 0;
        for (int i = 0; i < total; ++i)
            shown += hasView(i);
        return shown;
    };
    QVERIFY(hasView(0));
    QVERIFY(!hasView(total - 1));
    const int shownAtTop = shownCount();
    QVERIFY2(shownAtTop > 3 && shownAtTop < total / 4, qPrintable(QString::number(shownAtTop)));

    // To the end (heights settle as blocks are first shown).
    auto *list = m_harness->root();
    for (int i = 0; i < 5; ++i) {
        list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
        m_harness->settle();
    }
    QVERIFY(hasView(total - 1));
    QVERIFY(!hasView(0));
    // The blocks above keep their place: the first one shown sits where they end.
    int firstShown = 0;
    while (!hasView(firstShown))
        ++firstShown;
    auto *blocks = view->property("blocks").value<MarkdownBlockModel *>();
    QVERIFY(blocks);
    QVERIFY(block(firstShown)->y() > 0);
    QCOMPARE(block(firstShown)->y(), blocks->blockTop(firstShown - 1) + blocks->blockHeight(firstShown - 1) + 12);
    QVERIFY(shownCount() < total / 4);

    QList<QQuickItem *> edits;
    collectItems(block(total - 1), "QQuickTextEdit", edits);
    if (edits.isEmpty())
        collectItems(block(total - 2), "QQuickTextEdit", edits);
    QVERIFY(!edits.isEmpty());
    QVERIFY(edits.front()->property("selectByMouse").toBool());
    QMetaObject::invokeMethod(edits.front(), "selectAll");
    QVERIFY(!edits.front()->property("selectedText").toString().isEmpty());
    m_harness->screenshot(QStringLiteral("markdown-long-end"));
}

// While a table streams in row by row, the cells of the rows it had stay the
// same objects: a new row makes only its own, a row that grows changes only its own.
void MarkdownViewTest::streamingTableKeepsItsRows()
{
    QVERIFY(load(caseTable(2)));
    auto *root = m_harness->root();
    QList<QPointer<QQuickItem>> before;
    for (int rows = 3; rows <= 12; ++rows) {
        const QString text = caseTable(rows);
        // The new row arrives in two commits: its first cell alone, then the rest.
        for (const QString &commit : {text.left(text.lastIndexOf(QStringLiteral(" | ["))), text}) {
            root->setProperty("text", commit);
            m_harness->settle();
            const QList<QQuickItem *> cells = textItems("QQuickTextEdit");
            QVERIFY2(cells.size() >= (rows - 1) * 3 + 1, qPrintable(QString::number(cells.size())));
            for (qsizetype i = 0; i < before.size(); ++i)
                QVERIFY2(before[i] && cells[i] == before[i].data(),
                         qPrintable(QStringLiteral("cell %1 made again at %2 rows").arg(i).arg(rows)));
        }
        before.clear();
        for (QQuickItem *cell : textItems("QQuickTextEdit"))
            before.append(cell);
        QCOMPARE(before.size(), rows * 3);
    }
}

void MarkdownViewTest::tableRowWorks_data()
{
    QTest::addColumn<bool>("scrolledBack");  // else the row that arrived last
    QTest::newRow("the row that arrived last") << false;
    QTest::newRow("a row scrolled back into view") << true;
}

// In a long table in a scrolled list, the rows far from the screen have no
// cells; a row that arrives last, or comes back into view, has its find marks
// (the current match too), copies what is selected and opens its links.
void MarkdownViewTest::tableRowWorks()
{
    QFETCH(bool, scrolledBack);
    constexpr int kRows = 80;
    QVERIFY2(m_harness->loadSource(kScrolledPage, {{QStringLiteral("text"), caseTable(kRows - 1)}}, QSize(720, 400)),
             qPrintable(m_harness->errors()));
    m_harness->settle();
    auto *view = m_harness->find(QStringLiteral("markdown"));
    auto *blocks = view->property("blocks").value<MarkdownBlockModel *>();
    QVERIFY(blocks);
    QCOMPARE(rowCells(0).size(), 3);
    QVERIFY(rowCells(kRows - 2).isEmpty());
    m_harness->root()->setProperty("text", caseTable(kRows));
    m_harness->settle();
    scrollToEnd();
    QCOMPARE(rowCells(kRows - 1).size(), 3);
    QVERIFY(rowCells(0).isEmpty());
    int row = kRows - 1;
    if (scrolledBack) {
        m_harness->root()->setProperty("contentY", 0);
        m_harness->settle();
        row = 0;
    }
    QList<QQuickItem *> cells = rowCells(row);
    QCOMPARE(cells.size(), 3);

    // Find: the row's match marked, then as the current match.
    const QString matchColor = QStringLiteral("background-color:%1").arg(blocks->findColor().name());
    const QString currentColor = QStringLiteral("background-color:%1").arg(blocks->findCurrentColor().name());
    blocks->setFindText(QStringLiteral("rao v"));
    m_harness->settle();
    QVERIFY2(cells[0]->property("text").toString().contains(matchColor),
             qPrintable(cells[0]->property("text").toString()));
    QVERIFY(!cells[0]->property("text").toString().contains(currentColor));
    const QString searched = ConversationFinder::blockText(blocks->blocks().at(0));
    const int offset = int(searched.indexOf(QStringLiteral("Rao v. State %1\t").arg(row)));
    QVERIFY(offset > 0);
    blocks->setFindCurrentBlock(0);
    blocks->setFindCurrentOffset(offset);
    m_harness->settle();
    QVERIFY2(cells[0]->property("text").toString().contains(currentColor),
             qPrintable(cells[0]->property("text").toString()));
    QVERIFY(!rowCells(row == 0 ? 1 : row - 1).value(0)->property("text").toString().contains(currentColor));
    blocks->setFindText(QString());
    m_harness->settle();
    QVERIFY(!cells[0]->property("text").toString().contains(matchColor));

    // Copy: what is selected in a cell, as its words.
    QGuiApplication::clipboard()->clear();
    QMetaObject::invokeMethod(cells[2], "selectAll");
    QMetaObject::invokeMethod(cells[2], "copy");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("held %1").arg(row));

    // A link opens (the click that focuses the cell may open it too).
    const QUrl link(QStringLiteral("https://www.indiacode.nic.in/a%1").arg(row));
    QCOMPARE(clickFirstLink(cells[1]), link.toString());
    QVERIFY(!m_opened.isEmpty());
    QCOMPARE(m_opened, QList<QUrl>(m_opened.size(), link));
}

// A finished table's columns are as wide as all their cells from the first
// frame: a wide cell far down changes no width when it scrolls into view.
void MarkdownViewTest::tableColumnsKeepTheirWidths()
{
    constexpr int kRows = 300;
    QString text = caseTable(kRows);
    text.replace(QStringLiteral("| held 290 |"), QStringLiteral("| held on appeal after a long hearing, 290 |"));
    QVERIFY2(m_harness->loadSource(kScrolledPage, {{QStringLiteral("text"), text}}, QSize(720, 400)),
             qPrintable(m_harness->errors()));
    m_harness->settle();
    const auto widths = [this] {
        QQuickItem *loader = block(0);
        QQuickItem *table = loader ? loader->property("item").value<QQuickItem *>() : nullptr;
        QVariant value = table ? table->property("columnWidths") : QVariant();
        if (value.canConvert<QJSValue>())
            value = value.value<QJSValue>().toVariant();
        QList<qreal> out;
        for (const QVariant &width : value.toList())
            out.append(width.toReal());
        return out;
    };
    const QList<qreal> atTop = widths();
    QCOMPARE(atTop.size(), 3);
    QVERIFY(rowCells(290).isEmpty());
    scrollToEnd();
    QCOMPARE(rowCells(290).size(), 3);
    QCOMPARE(widths(), atTop);
    // The wide cell fits its column on one line, as wide as its text.
    QQuickItem *wide = rowCells(290)[2];
    QVERIFY2(wide->property("lineCount").toInt() == 1,
             qPrintable(QString::number(wide->property("lineCount").toInt())));
    QVERIFY2(wide->property("implicitWidth").toReal() <= atTop[2] - 20,
             qPrintable(QStringLiteral("%1 in %2").arg(wide->property("implicitWidth").toReal()).arg(atTop[2])));
}

void MarkdownViewTest::tableRowEstimateIsItsHeight_data()
{
    QTest::addColumn<QList<QStringList>>("rows");  // a body row's cells: No., Case, Held
    QTest::addColumn<int>("width");                // the page's
    const QString held = QStringLiteral(
        "The complaint was filed within the month the cause of action arose; the notice reached the drawer at "
        "the address on the cheque, who paid nothing within fifteen days, so the conviction stands.");
    const auto lengths = [&](std::initializer_list<int> cuts) {
        QList<QStringList> rows;
        int n = 0;
        for (const int cut : cuts)
            rows.append({QString::number(++n), QStringLiteral("Rao v. State"), held.left(cut).trimmed()});
        return rows;
    };
    QTest::newRow("one to four lines") << lengths({8, 60, 120, 190, 17, 100}) << 720;
    QTest::newRow("one to four lines, narrow") << lengths({8, 40, 60, 90, 120, 190}) << 420;
    QTest::newRow("wide page, one line each") << lengths({8, 60, 120, 190}) << 1400;
    QTest::newRow("styled runs") << QList<QStringList>{
        {QStringLiteral("1"), QStringLiteral("**Rao** v. *State*"),
         QStringLiteral("Under `s. 138` of the **Negotiable Instruments Act**, *the drawer* who pays nothing "
                        "within fifteen days of the notice is liable; see [the Act](https://www.indiacode.nic.in/a1) "
                        "and `s. 142(1)(b)` on when the complaint lies.")},
        {QStringLiteral("2"), QStringLiteral("`Crl.A. 1123/2019`"), QStringLiteral("***Allowed.***")},
    } << 560;
    QTest::newRow("a word longer than its column") << QList<QStringList>{
        {QStringLiteral("1"), QStringLiteral("Rao"),
         QStringLiteral("https://www.indiacode.nic.in/handle/123456789/2189/simple-search?query=negotiable")},
        {QStringLiteral("2"), QStringLiteral("Chandrasekharanpillaivenkataraman v. State"), QStringLiteral("held")},
    } << 420;
    QTest::newRow("empty and missing cells") << QList<QStringList>{
        {QString(), QString(), QString()},
        {QStringLiteral("2")},
    } << 720;
    QTest::newRow("Devanagari") << QList<QStringList>{
        {QStringLiteral("1"), QStringLiteral("राव बनाम राज्य"),
         QStringLiteral("परक्राम्य लिखत अधिनियम की धारा 138 के अधीन परिवाद वाद-हेतुक उत्पन्न होने के एक मास के भीतर "
                        "फाइल किया गया, अतः दोषसिद्धि बनी रहती है।")},
    } << 520;
}

// A table row not yet shown takes the height its own text wraps to at the
// columns' widths: what its cells measure once made, in every font its text
// is set in.
void MarkdownViewTest::tableRowEstimateIsItsHeight()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(int, width);
    QString text = QStringLiteral("| No. | Case | Held |\n|---|---|---|");
    for (const QStringList &cells : rows)
        text += QStringLiteral("\n| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
    QVERIFY(load(text));
    m_harness->root()->setProperty("width", width);
    m_harness->settle();
    auto *view = m_harness->find(QStringLiteral("markdown"));
    auto *blocks = view->property("blocks").value<MarkdownBlockModel *>();
    QVERIFY(blocks);
    auto *table = blocks->data(blocks->index(0), MarkdownBlockModel::TableRowsRole).value<MarkdownTableRowModel *>();
    QVERIFY(table);
    QCOMPARE(table->count(), rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        QQuickItem *item =
            findItem(m_harness->window()->contentItem(), QStringLiteral("markdown.tableRow.%1").arg(row));
        QVERIFY(item);
        QVERIFY(item->height() > 0);
        QVERIFY2(std::abs(table->estimatedHeight(row) - item->height()) < 0.5,
                 qPrintable(QStringLiteral("row %1: estimated %2, measured %3")
                                .arg(row)
                                .arg(table->estimatedHeight(row))
                                .arg(item->height())));
    }
}

void MarkdownViewTest::blockEstimateIsItsHeight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    const QString note = QStringLiteral(
        "Note 3. The drawer's reply to the notice came after fifteen days in 9 of the cases, which the courts "
        "read as no reply at all.");
    const QString table = QStringLiteral(
        "| No. | Case | Held |\n|---|---|---|\n"
        "| 1 | Rao v. State of Kerala | The complaint under Section 138 was filed within the month the cause of "
        "action arose; the notice reached the drawer at the address on the cheque. |\n"
        "| 2 | Suresh Kumar and others v. State of Kerala | Allowed. |\n"
        "| 3 | Rao v. State of Kerala | The trial court convicted, the Sessions Court upheld the conviction in "
        "appeal, and the High Court found no reason in revision to doubt the presumption under Section 139. |");
    QTest::newRow("notes, wide") << QStringLiteral("Notes on the cases:\n\n%1\n\n%1").arg(note) << 900;
    QTest::newRow("notes, narrow") << QStringLiteral("Notes on the cases:\n\n%1\n\n%1").arg(note) << 360;
    QTest::newRow("headings, items, a quote")
        << QStringLiteral("# Held\n\n## The notice\n\n- %1\n  - %1\n\n1. %1\n2. Dismissed.\n\n> %1").arg(note) << 520;
    QTest::newRow("styled runs")
        << QStringLiteral(
               "Under `s. 138` of the **Negotiable Instruments Act**, *the drawer* who pays nothing within fifteen "
               "days "
               "of the notice is liable; see [the Act](https://www.indiacode.nic.in/a1) and `s. 142(1)(b)`.")
        << 480;
    QTest::newRow("a table whose held column wraps") << QStringLiteral("Cases:\n\n%1\n\nAll upheld.").arg(table) << 720;
    QTest::newRow("the same table, narrow") << QStringLiteral("Cases:\n\n%1\n\nAll upheld.").arg(table) << 420;
}

// A block not yet shown is laid out at the height its view takes once made,
// wrapped at the width it will have (a table's rows at the column widths its
// view shares out): a list row made from that layout above the reader is
// placed where it will stand, and moves none of the text below it as its
// blocks are made.
void MarkdownViewTest::blockEstimateIsItsHeight()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QVERIFY(load(text));
    m_harness->root()->setProperty("width", width);
    m_harness->settle();
    auto *view = m_harness->find(QStringLiteral("markdown"));
    auto *shown = view->property("blocks").value<MarkdownBlockModel *>();
    QVERIFY(shown);
    // The same text in a model no view has shown, at the view's width.
    MarkdownBlockModel unshown;
    unshown.setLayoutWidth(view->width());
    unshown.setText(text);
    unshown.refreshBlocks();
    QCOMPARE(unshown.rowCount(), shown->rowCount());
    for (int row = 0; row < unshown.rowCount(); ++row) {
        QQuickItem *item = block(row);
        QVERIFY(item);
        QVERIFY2(std::abs(unshown.blockHeight(row) - item->height()) < 0.5,
                 qPrintable(QStringLiteral("block %1: estimated %2, measured %3")
                                .arg(row)
                                .arg(unshown.blockHeight(row))
                                .arg(item->height())));
    }
}

QTEST_MAIN(MarkdownViewTest)
#include "tst_markdownview.moc"
