// Copying a message: the context menu (right click, the Menu key, Shift+F10,
// Ctrl+C on a focused message) and what lands on the clipboard, as formatted
// text and as markdown; the Edit menu's commands on the focused text.

#include "activechatstore.h"
#include "apiclient.h"
#include "chatscreenfixture.h"
#include "conversationdocument.h"
#include "conversationui.h"
#include "editcommands.h"
#include "eventbus.h"
#include "eventtransformer.h"
#include "markdownblockmodel.h"
#include "markdowninline.h"
#include "messagebubble.h"
#include "palette.h"
#include "qmlharness.h"
#include "standinfixture.h"
#include "testenv.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>

#include <memory>

namespace {

// The answer most copy tests start from: one block of each kind, so that a single copy passes
// through a heading, a link, a list, a table, a quote and code. The analysis element stands
// directly before the last paragraph, with no blank line between, so taking it out must leave that
// paragraph whole. The context menu test relies on the text starting with the heading.
const QString kRichAnswer = QStringLiteral(
    "## Anticipatory bail\n\n"
    "Under **Section 482** of the [BNSS](https://indiacode.nic.in/bnss) the court may grant it.\n\n"
    "- Forum: the *Court of Session*\n"
    "- No fixed time limit\n\n"
    "| Case | Year |\n| --- | --- |\n| Sushila Aggarwal | 2020 |\n| Gurbaksh Singh Sibbia | 1980 |\n\n"
    "> Liberty is not to be lightly denied.\n\n"
    "```\nSection 482(1) BNSS\n```\n\n"
    "<analysis>internal notes</analysis>"
    "See `Section 438 CrPC` for the old law.");

// The time is fixed because the tab stop test reads it back as "15:43" in the message's accessible
// name.
ChatMessage answer(const QString &content)
{
    return ChatMessage{.id = "a1",
                       .role = MessageRole::assistant,
                       .content = content,
                       .turnID = QStringLiteral("turn-1"),
                       .createdAt = QDateTime(QDate(2025, 3, 14), QTime(15, 43))};
}

// Carries no turnID, unlike answer(), and stands two minutes earlier.
ChatMessage question(const QString &content)
{
    return ChatMessage{.id = "u1",
                       .role = MessageRole::user,
                       .content = content,
                       .createdAt = QDateTime(QDate(2025, 3, 14), QTime(15, 41))};
}

// Walks the tree depth first, parents before children, and appends to whatever items already
// holds. The class is matched with inherits(), so className is the C++ name and subclasses count
// too. An item that is not visible is left out, but its children are still looked at.
void collectItems(QQuickItem *item, const char *className, QList<QQuickItem *> &items)
{
    if (item->inherits(className) && item->isVisible())
        items.append(item);
    for (QQuickItem *child : item->childItems())
        collectItems(child, className, items);
}

// The text a reader sees of a rich text: one line per block.
QString shownText(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

// The list items of a rich text, one "depth marker text" each: a numbered
// item's number as its list gives it, a bullet as the screen draws it.
QStringList listItems(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    QStringList items;
    // Walks the blocks in document order. Blocks in no list, such as paragraphs and headings, are
    // skipped, so a test can compare the list items alone.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextList *list = block.textList();
        if (!list)
            continue;
        QString marker;
        // A bullet has no number to ask the list for, so its sign is spelled out from the style.
        // The numbered styles fall to the default, where itemText() gives the number with its dot,
        // such as "2.".
        switch (list->format().style()) {
            case QTextListFormat::ListDisc:
                marker = QStringLiteral("\u2022");
                break;
            case QTextListFormat::ListCircle:
                marker = QStringLiteral("\u25e6");
                break;
            case QTextListFormat::ListSquare:
                marker = QStringLiteral("\u25aa");
                break;
            default:
                marker = list->itemText(block);
        }
        items.append(QStringLiteral("%1 %2 %3").arg(list->format().indent() - 1).arg(marker, block.text()));
    }
    return items;
}

// The same for the rows of the screen's block model.
QStringList shownListItems(const QString &markdown)
{
    MarkdownBlockModel model;
    model.setText(markdown);
    model.refreshBlocks();
    QStringList items;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        if (model.data(index, MarkdownBlockModel::KindRole).toInt() != MarkdownBlockModel::ListItem)
            continue;
        // Built in the same shape as in listItems(), so that one expected list can serve for both
        // the screen and the copy. The depth needs no subtraction here, as the model's top level
        // is already 0.
        items.append(QStringLiteral("%1 %2 %3")
                         .arg(model.data(index, MarkdownBlockModel::DepthRole).toInt())
                         .arg(model.data(index, MarkdownBlockModel::MarkerRole).toString(),
                              model.data(index, MarkdownBlockModel::PlainTextRole).toString()));
    }
    return items;
}

}  // namespace

// Two ways of testing share this class. Tests of the clipboard's content drive a MessageBubble
// directly, without a window; tests of keys, mouse and focus load QML into the harness and act on
// its window. Both read the result from the application's one clipboard, which outlives a test and
// is therefore emptied before each. QObject has to stay first among the bases, as moc requires.
class ConversationCopyTest : public QObject, private chatscreen::Fixture {
    Q_OBJECT

    bool loadBubble(const ChatMessage &message)
    {
        // Shows a single message in a window of its own. The result is false when the QML does not
        // load, and the callers then print harness->errors(), so check it before touching
        // harness->root().
        return harness->loadSource(
            "import Corvanta.ConversationUi\nMessageBubbleView {}",
            {{"message", QVariant::fromValue(message)}, {"chat", QVariant::fromValue<QObject *>(store.get())}},
            QSize(900, 900));
    }
    // The search starts at the window's content item and not at the loaded root, so it also
    // reaches menu entries, which live in the window's overlay.
    QQuickItem *item(const QString &name) const { return findItem(harness->window()->contentItem(), name); }
    // The message's menu, once it shows.
    QObject *shownMenu() const
    {
        // Gives null both when there is no menu and when it is hidden, so the same call can be
        // polled for the menu's opening and for its closing.
        auto *menu = harness->root()->property("contextMenu").value<QObject *>();
        return menu && menu->property("visible").toBool() ? menu : nullptr;
    }

private Q_SLOTS:
    // Qt Test runs this before every data row, not once per function, so no row sees what an
    // earlier one left on the clipboard.
    void init()
    {
        start();
        QGuiApplication::clipboard()->clear();
    }

    // Runs after a failed row too, so the fixture is taken down even when a check returns early.
    void cleanup() { finish(); }

    // --- What the clipboard receives ---------------------------------------------

    void copyHoldsWhatTheMessageShows_data()
    {
        QTest::addColumn<ChatMessage>("message");
        QTest::addColumn<QString>("markdown");        // text/plain
        QTest::addColumn<QStringList>("shownLines");  // lines of the rich text, in order
        QTest::addColumn<QStringList>("htmlParts");   // the formatting the rich text carries

        // The expected markdown is kRichAnswer without its analysis element. In the shown lines
        // each table cell counts as a line, since a cell is a block of its own. The HTML parts are
        // left open, as in "<h2", so that attributes after the tag name do not matter.
        QTest::newRow("an answer with every block")
            << answer(kRichAnswer)
            << QStringLiteral(
                   "## Anticipatory bail\n\n"
                   "Under **Section 482** of the [BNSS](https://indiacode.nic.in/bnss) the court may grant "
                   "it.\n\n- Forum: the *Court of Session*\n- No fixed time limit\n\n"
                   "| Case | Year |\n| --- | --- |\n| Sushila Aggarwal | 2020 |\n| Gurbaksh Singh Sibbia | "
                   "1980 |\n\n> Liberty is not to be lightly denied.\n\n```\nSection 482(1) BNSS\n```\n\n"
                   "See `Section 438 CrPC` for the old law.")
            << QStringList{"Anticipatory bail",
                           "Under Section 482 of the BNSS the court may grant it.",
                           "Forum: the Court of Session",
                           "No fixed time limit",
                           "Case",
                           "Year",
                           "Sushila Aggarwal",
                           "2020",
                           "Gurbaksh Singh Sibbia",
                           "1980",
                           "Liberty is not to be lightly denied.",
                           "Section 482(1) BNSS",
                           "See Section 438 CrPC for the old law."}
            << QStringList{"<h2",
                           "<a href=\"https://indiacode.nic.in/bnss\"",
                           "font-weight:",
                           "<em",
                           "<ul",
                           "<li",
                           "<table",
                           "<td",
                           "DejaVu Sans Mono"};
        // Starts at 3 so that a copy which renumbers from 1 would show up in the markdown.
        QTest::newRow("a numbered list, numbered as the screen numbers it")
            << answer("3. Third\n4. Fourth") << QStringLiteral("3. Third\n4. Fourth") << QStringList{"Third", "Fourth"}
            << QStringList{"<ol", "<li"};
        // The link loses its target in the markdown as well as in the rich text, and its words
        // stay in both.
        QTest::newRow("a link that is not a web address stays text")
            << answer("[open](file:///etc/passwd) here") << QStringLiteral("open here") << QStringList{"open here"}
            << QStringList{};
        // A question is not read as markdown: the asterisks and tags stay as characters in both
        // forms. That is why the rich text must carry the tag escaped, as "&lt;b&gt;".
        QTest::newRow("the user's text as typed")
            << question("Is **bail** <b>possible</b>?\nSecond line")
            << QStringLiteral("Is **bail** <b>possible</b>?\nSecond line")
            << QStringList{"Is **bail** <b>possible</b>?", "Second line"} << QStringList{"&lt;b&gt;"};
    }

    void copyHoldsWhatTheMessageShows()
    {
        QFETCH(ChatMessage, message);
        QFETCH(QString, markdown);
        QFETCH(QStringList, shownLines);
        QFETCH(QStringList, htmlParts);

        MessageBubble bubble;
        bubble.setMessage(message);
        bubble.copy();
        // The clipboard owns this object and may drop it at the next copy, so the pointer is
        // fetched again after copyMarkdown() below. The HTML is taken into a string of its own for
        // the same reason.
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(data->hasHtml());
        QCOMPARE(data->text(), markdown);
        const QString html = data->html();
        // Every line the message shows, in order, and nothing else.
        QStringList lines;
        // Lines are trimmed and empty ones dropped, so spacing between blocks does not count. A
        // line separator, U+2028, ends a line as a newline does: the question's two typed lines
        // may share one block.
        for (const QString &line : shownText(html).split(QRegularExpression(QStringLiteral("[\\n\\x{2028}]"))))
            if (!line.trimmed().isEmpty())
                lines.append(line.trimmed());
        QCOMPARE(lines, shownLines);
        for (const QString &part : htmlParts)
            QVERIFY2(html.contains(part), qPrintable(part));
        // These two hold for every row, also for those whose message never had the text.
        QVERIFY(!html.contains(QStringLiteral("internal notes")));
        QVERIFY(!html.contains(QStringLiteral("file:///etc/passwd")));

        // "Copy as Markdown": the markdown only.
        bubble.copyMarkdown();
        data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(!data->hasHtml());
        QCOMPARE(data->text(), markdown);
        QCOMPARE(QString::fromUtf8(data->data(QStringLiteral("text/markdown"))), markdown);
    }

    void listsNumberAsOnTheScreen_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QStringList>("items");  // "depth marker text", on the screen and in the copy

        // The nested bullet must not break the outer count: "three" is still number 3. The
        // bullet's sign follows its depth, here the circle for depth 1.
        QTest::newRow("a bullet nested in a numbered list")
            << "1. one\n2. two\n   - nested\n3. three"
            << QStringList{"0 1. one", "0 2. two", "1 \u25e6 nested", "0 3. three"};
        // Two spaces are enough to nest. The inner numbers begin again under "b", because that is
        // a new inner list.
        QTest::newRow("numbers nested in bullets, two spaces")
            << "- a\n  1. x\n  2. y\n- b\n  1. z"
            << QStringList{"0 \u2022 a", "1 1. x", "1 2. y", "0 \u2022 b", "1 1. z"};
        // Depth 2 draws the square, and after it "d" goes on as number 2 of the middle list, as
        // "e" does in the outer one.
        QTest::newRow("three levels, four spaces") << "1. a\n    1. b\n        - c\n    2. d\n2. e"
                                                   << QStringList{"0 1. a", "1 1. b", "2 \u25aa c", "1 2. d", "0 2. e"};
        // Here the app differs from CommonMark, which would read one loose list and number "c" as
        // 3.
        QTest::newRow("a blank line restarts the numbering")
            << "1. a\n2. b\n\n1. c\n2. d" << QStringList{"0 1. a", "0 2. b", "0 1. c", "0 2. d"};
        QTest::newRow("a bullet between numbers restarts them")
            << "1. a\n- b\n1. c" << QStringList{"0 1. a", "0 \u2022 b", "0 1. c"};
    }

    // The formatted copy (whose document the exports write too) numbers and
    // nests every list item as the screen does.
    void listsNumberAsOnTheScreen()
    {
        QFETCH(QString, markdown);
        QFETCH(QStringList, items);
        // The screen's model is checked first, so a failure here points at the model and a failure
        // at the end at the copy.
        QCOMPARE(shownListItems(markdown), items);

        MessageBubble bubble;
        bubble.setMessage(answer(markdown));
        bubble.copy();
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data && data->hasHtml());
        QCOMPARE(listItems(data->html()), items);
    }

    // A very long list keeps every item's number as the screen gives it
    // (from the reader's list, or in the item's text), each item at its
    // list's depth.
    void aVeryLongListKeepsItsNumbers()
    {
        // Both placeholders in a line are filled by the one arg() call, giving "7. item 7". The
        // nested bullet then hangs under item 1200, and 1201 must carry on the count after it.
        QString markdown;
        for (int i = 1; i <= 1200; ++i)
            markdown += QStringLiteral("%1. item %1\n").arg(i);
        markdown += QStringLiteral("   - nested\n1201. item 1201");
        MessageBubble bubble;
        bubble.setMessage(answer(markdown));
        bubble.copy();
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data && data->hasHtml());
        QTextDocument document;
        document.setHtml(data->html());
        QStringList numbers;  // each item's number, from its list or its text
        QList<int> depths;    // and the depth it stands at, from its list or its indent
        // The order of the branches matters. The nested bullet is caught first by its text, as its
        // list has no number to give. A list with a defined style supplies the number itself.
        // Otherwise the number is looked for at the start of the text, which must be known not to
        // be empty before front() is called.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const QTextList *list = block.textList();
            if (block.text() == u"nested")
                numbers.append(QStringLiteral("nested"));
            else if (list && list->format().style() != QTextListFormat::ListStyleUndefined)
                numbers.append(list->itemText(block) + u' ' + block.text());
            else if (!block.text().isEmpty() && block.text().front().isDigit())
                numbers.append(block.text());
            else
                continue;
            // An item outside any list shows its depth by its block's own indent, which has to
            // equal the indent its list would have had.
            depths.append(list ? list->format().indent() : block.blockFormat().indent());
        }
        // 1200 items, the nested one and item 1201. Checked before the indexing below, which would
        // run past the end of a shorter list.
        QCOMPARE(numbers.size(), 1202);
        for (int i = 1; i <= 1200; ++i)
            QCOMPARE(numbers[i - 1], QStringLiteral("%1. item %1").arg(i));
        QCOMPARE(numbers[1200], QStringLiteral("nested"));
        QCOMPARE(numbers[1201], QStringLiteral("1201. item 1201"));
        // Every item stands at depth 1 except the nested one, at index 1200.
        QList<int> expected(1202, 1);
        expected[1200] = 2;
        QCOMPARE(depths, expected);
    }

    // A selection on screen copied with Ctrl+C keeps a link only when it is a
    // web address, as the message's Copy does; any other link keeps its words
    // and loses its target, in every kind of block.
    void aCopiedSelectionKeepsOnlyWebLinks_data()
    {
        QTest::addColumn<QString>("markdown");  // "%1" is the link
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("kept");
        const QString paragraph = QStringLiteral("See [the notice](%1) before replying.");
        QTest::newRow("javascript, in a paragraph") << paragraph << "javascript:alert(document.domain)" << false;
        QTest::newRow("a local file, in a paragraph") << paragraph << "file:///etc/passwd" << false;
        // This target contains markup characters, so it could turn up in the HTML as written or
        // escaped. The last check of the test looks for both.
        QTest::newRow("data, in a paragraph") << paragraph << "data:text/html,<b>x</b>" << false;
        QTest::newRow("a relative path, in a paragraph") << paragraph << "../../.ssh/id_rsa" << false;
        QTest::newRow("javascript, in a list item")
            << QStringLiteral("- Read [the notice](%1) first") << "javascript:alert(1)" << false;
        QTest::newRow("a local file, in a table cell")
            << QStringLiteral("| Act | Link |\n|---|---|\n| BNSS | [the notice](%1) |") << "file:///etc/hosts" << false;
        QTest::newRow("javascript, in a quote")
            << QStringLiteral("> Mind [the notice](%1).") << "javascript:x()" << false;
        QTest::newRow("https, in a paragraph") << paragraph << "https://indiacode.nic.in/bnss" << true;
        QTest::newRow("http, in a table cell")
            << QStringLiteral("| Act | Link |\n|---|---|\n| BNSS | [the notice](%1) |")
            << "http://indiacode.nic.in/bnss" << true;
    }

    void aCopiedSelectionKeepsOnlyWebLinks()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, link);
        QFETCH(bool, kept);
        QVERIFY2(loadBubble(answer(markdown.arg(link))), qPrintable(harness->errors()));
        // Each block of text on screen may be its own editor, so all visible ones are gathered and
        // the one holding the link's words is picked. If several match, the last is taken.
        QList<QQuickItem *> edits;
        collectItems(harness->window()->contentItem(), "QQuickTextEdit", edits);
        QQuickItem *edit = nullptr;
        for (QQuickItem *candidate : std::as_const(edits)) {
            if (candidate->property("text").toString().contains(QStringLiteral("the notice")))
                edit = candidate;
        }
        QVERIFY(edit);
        // Ctrl+C goes to the item with focus, so the editor needs the focus before the selection
        // and the key press.
        edit->forceActiveFocus(Qt::MouseFocusReason);
        QVERIFY(QMetaObject::invokeMethod(edit, "selectAll"));
        QVERIFY(!edit->property("selectedText").toString().isEmpty());
        harness->key(Qt::Key_C, Qt::ControlModifier);
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(data->hasHtml());
        const QString html = data->html();
        QVERIFY2(shownText(html).contains(QStringLiteral("the notice")), qPrintable(html));
        // The links the copy carries.
        QTextDocument copied;
        copied.setHtml(html);
        QStringList hrefs;
        for (QTextBlock block = copied.begin(); block.isValid(); block = block.next()) {
            // A link is a property of the characters, so the fragments of each block are searched.
            // A link cut into two fragments would be listed twice and fail the comparison, which
            // expects it exactly once.
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isAnchor() && !format.anchorHref().isEmpty())
                    hrefs.append(format.anchorHref());
            }
        }
        QCOMPARE(hrefs, kept ? QStringList{link} : QStringList());
        // The list of links covers anchors alone; this searches the whole HTML, in case the target
        // survives somewhere else in it.
        if (!kept)
            QVERIFY2(!html.contains(link) && !html.contains(link.toHtmlEscaped()), qPrintable(html));
    }

    // --- The context menu --------------------------------------------------------

    void contextMenuOpensAndCopies_data()
    {
        // The last column says whether the entry leaves HTML on the clipboard, which is what tells
        // Copy from Copy as Markdown here.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("formatted");
        QTest::newRow("right click, Copy") << "rightClick"
                                           << "chat.messageMenu.copy" << true;
        QTest::newRow("Menu key, Copy as Markdown") << "menuKey"
                                                    << "chat.messageMenu.copyMarkdown" << false;
        QTest::newRow("Shift+F10, Copy") << "shiftF10"
                                         << "chat.messageMenu.copy" << true;
    }

    void contextMenuOpensAndCopies()
    {
        QFETCH(QString, how);
        QFETCH(QString, entry);
        QFETCH(bool, formatted);

        QVERIFY2(loadBubble(answer(kRichAnswer)), qPrintable(harness->errors()));
        QQuickItem *root = harness->root();
        // (The hidden read-aloud button has no name without a voice service.)
        const QStringList unnamedBefore = unnamedControls(harness->window());
        if (how == u"rightClick") {
            QQuickItem *card = item(QStringLiteral("chat.bubble.card"));
            QVERIFY(card);
            // Middle of the card, 40 down from its top, turned into scene coordinates because the
            // click is sent to the window.
            const QPoint at = card->mapToScene(QPointF(card->width() / 2, 40)).toPoint();
            QTest::mouseClick(harness->window(), Qt::RightButton, {}, at);
        } else {
            // The focus is given with the Tab reason, as a keyboard user would bring it, and the
            // ring must then show. The key press below goes to the focused message.
            root->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY(root->hasActiveFocus());
            QVERIFY(item(QStringLiteral("chat.bubble.focusRing"))->isVisible());
            harness->key(how == u"menuKey" ? Qt::Key_Menu : Qt::Key_F10,
                         how == u"menuKey" ? Qt::NoModifier : Qt::ShiftModifier);
        }
        // Polls until the menu shows, as it need not be visible as soon as the key or click has
        // been handled.
        QTRY_VERIFY(shownMenu());
        // The menu and its entries have names.
        QCOMPARE(unnamedControls(harness->window()), unnamedBefore);
        harness->screenshot(QStringLiteral("message-menu-") + how);

        QQuickItem *menuEntry = item(entry);  // in the window's overlay
        QVERIFY(menuEntry);
        harness->click(menuEntry);
        // The clipboard is read after the menu has closed, so the entry's action has had time to
        // run.
        QTRY_VERIFY(!shownMenu());
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->hasHtml(), formatted);
        QVERIFY(data->text().startsWith(QStringLiteral("## Anticipatory bail")));
    }

    // Tab reaches the message itself, named by its speaker and time, before the
    // buttons of its footer.
    void aMessageIsATabStopWithAName()
    {
        QVERIFY2(loadBubble(answer(QStringLiteral("Yes."))), qPrintable(harness->errors()));
        // Two steps: the message first, then the first button of its footer. The name's time comes
        // from answer(), which fixes it at 15:43.
        const QStringList stops = harness->tabWalk(2);
        QCOMPARE(stops.size(), 2);
        QVERIFY2(stops.first().endsWith(QStringLiteral("| ListItem | Corvanta's answer, 15:43")),
                 qPrintable(stops.join(u',')));
        QVERIFY2(stops.last().contains(QStringLiteral("chat.bubble.rate")), qPrintable(stops.join(u',')));
        // The focus has moved on to the button by now, so the message's own ring must be gone.
        QVERIFY(item(QStringLiteral("chat.bubble.focusRing"))->isVisible() == false);
    }

    void ctrlCCopiesTheFocusedMessage()
    {
        QVERIFY2(loadBubble(question(QStringLiteral("Bail after the BNSS?"))), qPrintable(harness->errors()));
        // No text is selected and no menu is open, so the key has to be handled by the message
        // itself and copy all of it.
        harness->root()->forceActiveFocus(Qt::TabFocusReason);
        harness->key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Bail after the BNSS?"));
    }

    // --- The Edit menu's commands -------------------------------------------------

    void editCommandsActOnTheFocusedText()
    {
        // One item for each case the commands must tell apart: text that can be edited, text that
        // can be read but not changed, and no text at all. The alias lets the test reach the
        // EditCommands object from the root.
        QVERIFY2(harness->loadSource(R"(
import QtQuick
import QtQuick.Controls.Basic
import Corvanta.Kit
Column {
    property alias edit: edit
    TextField { objectName: "field"; width: 300; text: "Section 482 BNSS" }
    TextEdit { objectName: "readOnly"; width: 300; readOnly: true; selectByMouse: true; text: "A read-only note" }
    Button { objectName: "button"; text: "Nothing to edit" }
    EditCommands { id: edit }
}
)"),
                 qPrintable(harness->errors()));
        auto *edit = harness->root()->property("edit").value<EditCommands *>();
        QVERIFY(edit);
        // Set before any item takes the focus, since target() is expected to follow the focus of
        // this window.
        edit->setWindow(harness->window());
        QQuickItem *field = item(QStringLiteral("field"));
        QQuickItem *readOnly = item(QStringLiteral("readOnly"));
        QQuickItem *button = item(QStringLiteral("button"));

        field->forceActiveFocus();
        QCOMPARE(edit->target(), field);
        QVERIFY(!edit->canCopy());  // nothing selected
        QVERIFY(edit->canSelectAll());
        edit->selectAll();
        QVERIFY(edit->canCut() && edit->canCopy());
        edit->cut();
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Section 482 BNSS"));
        // The cut has just changed the clipboard, so the state is refreshed before canPaste() is
        // asked.
        edit->refresh();
        QVERIFY(edit->canPaste());
        // Pasting twice shows that the second paste goes in after the first and does not replace
        // it: the field was empty, so it ends with the text two times over.
        edit->paste();
        edit->paste();
        QCOMPARE(field->property("text").toString(), QStringLiteral("Section 482 BNSSSection 482 BNSS"));

        // A read-only text copies but takes no cut or paste.
        readOnly->forceActiveFocus();
        QCOMPARE(edit->target(), readOnly);
        edit->selectAll();
        QVERIFY(edit->canCopy());
        QVERIFY(!edit->canCut());
        // The clipboard still holds the text cut from the field, so the refusal comes from the
        // item being read-only and not from having nothing to paste.
        QVERIFY(!edit->canPaste());
        edit->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("A read-only note"));

        // A button has nothing to edit.
        button->forceActiveFocus();
        // With no target every command is off, although the clipboard again holds text that could
        // be pasted elsewhere.
        QCOMPARE(edit->target(), nullptr);
        QVERIFY(!edit->canCopy() && !edit->canPaste() && !edit->canSelectAll() && !edit->canCut());
    }
};

// Supplies main() with the application object that the clipboard and the windows need. The moc
// file is included after it because a class with Q_OBJECT declared in a .cpp file needs its
// generated code in the same unit.
QTEST_MAIN(ConversationCopyTest)
#include "tst_conversationcopy.moc"
