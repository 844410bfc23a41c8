#include "conversationdocument.h"

#include "blockformat.h"
#include "localfiles.h"
#include "markdowninline.h"
#include "markdownparser.h"
#include "markdownrichtext.h"
#include "messagebubble.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QMimeData>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QtMath>

#include <algorithm>
#include <span>

#include <variant>

namespace exportdoc {

namespace {

const QColor kSecondaryText(0x6b, 0x72, 0x80);
const QColor kLinkColour(0x1d, 0x4e, 0xd8);
const QColor kCodeBackground(0xf1, 0xf3, 0xf5);
const QColor kRuleColour(0xd1, 0xd5, 0xdb);

constexpr qreal kBodyPointSize = 10.5;
// Marks a message's speaker line, which is kept on the page of its text.
constexpr int kSpeakerLineProperty = QTextFormat::UserProperty + 1;

QString bodyFamily()
{
    return QStringLiteral("Inter");
}

// Line breaks inside one block stay line breaks, not new paragraphs.
QString inBlock(QStringView text)
{
    QString out = text.toString();
    out.replace(u'\n', QChar::LineSeparator);
    return out;
}

// A web link as markdown writes it: parentheses and spaces encoded.
QString markdownURL(const QUrl &url)
{
    QString text = QString::fromUtf8(url.toEncoded());
    text.replace(u'(', QStringLiteral("%28")).replace(u')', QStringLiteral("%29"));
    return text;
}

// Link text with the characters that would end it escaped.
QString markdownLinkText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'[' || c == u']' || c == u'\\' || c == u'*' || c == u'_' || c == u'`')
            out += u'\\';
        out += (c == u'\n' || c == u'\r') ? QChar(u' ') : c;
    }
    return out;
}

QString artifactName(const ArtifactRef &artifact)
{
    const QString title = trimHorizontalSpace(artifact.title);
    return title.isEmpty() ? QCoreApplication::translate("ConversationDocument", "Untitled document") : title;
}

std::optional<QUrl> artifactLink(const ArtifactRef &artifact)
{
    for (const std::optional<QString> &link : {artifact.pdfURL, artifact.docxURL, artifact.url}) {
        if (link) {
            if (std::optional<QUrl> url = links::webURL(*link))
                return url;
        }
    }
    return std::nullopt;
}

}  // namespace

QList<LinkedItem> linkedDocuments(const ChatMessage &message)
{
    QList<LinkedItem> items;
    for (const ArtifactRef &artifact : message.artifacts) {
        QString note = artifact::kindLabel(trimHorizontalSpace(artifact.kind));
        if (artifact::isUnverified(artifact.verificationStatus))
            note = note.isEmpty() ? artifact::unverifiedWarning()
                                  : note + QStringLiteral(", ") + artifact::unverifiedWarning();
        items.append({artifactName(artifact), artifactLink(artifact), note});
    }
    return items;
}

QList<LinkedItem> linkedFiles(const ChatMessage &message)
{
    QList<LinkedItem> items;
    for (const SharedFile &file : message.sharedFiles) {
        const QString name = trimHorizontalSpace(file.filename);
        items.append({name.isEmpty() ? QCoreApplication::translate("ConversationDocument", "Untitled file") : name,
                      links::webURL(file.url), filecard::sizeText(file.fileSizeBytes).value_or(QString())});
    }
    return items;
}

std::optional<VerificationLines> verificationLines(const ChatMessage &message)
{
    if (!message.verification)
        return std::nullopt;
    const VerificationRun &run = *message.verification;
    VerificationLines lines{verification::statusTitle(run.status), {}};
    for (const VerificationPass &pass : run.passes)
        lines.passes.append(verification::passLabel(pass.passType, pass.verdict));
    return lines;
}

namespace {

bool isAnswer(const ChatMessage &message)
{
    return message.role != MessageRole::user;
}

// --- the rich document ---------------------------------------------------------

// Pages are laid out at 96 dots per inch, as on a screen (the margins and
// spaces are in those pixels), and scaled to the device's resolution when
// painted; the layout measures on this image.
constexpr qreal kLayoutDpi = 96;

QPaintDevice *layoutDevice()
{
    thread_local QImage measure = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(qRound(kLayoutDpi / 0.0254));
        image.setDotsPerMeterY(qRound(kLayoutDpi / 0.0254));
        return image;
    }();
    return &measure;
}

// The size of the device's pages in the layout's pixels.
QSizeF layoutPageSize(const QPagedPaintDevice &device)
{
    return QSizeF(device.width() * kLayoutDpi / device.logicalDpiX(),
                  device.height() * kLayoutDpi / device.logicalDpiY());
}

// Where a block's first line starts, from the top of the document.
qreal firstLineTop(QAbstractTextDocumentLayout *layout, const QTextBlock &block)
{
    const QTextLayout *lines = block.layout();
    const qreal top = layout->blockBoundingRect(block).top();
    return lines && lines->lineCount() > 0 ? top + lines->lineAt(0).y() : top;
}

// A speaker line that the pages leave at the foot of one page, its message
// starting on the next, begins that next page instead, and all after it is
// laid out again (Qt's own update of a changed block only shifts what follows,
// leaving it broken into pages where it was). At the end of a document being
// built, all after it is its own message.
void keepSpeakerWithText(QTextDocument &document, const QTextBlock &block)
{
    if (!block.isValid() || !block.blockFormat().boolProperty(kSpeakerLineProperty))
        return;
    const QTextBlock text = block.next();
    if (!text.isValid())
        return;
    const qreal pageHeight = document.pageSize().height();
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    if (qFloor(firstLineTop(layout, block) / pageHeight) == qFloor(firstLineTop(layout, text) / pageHeight))
        return;
    QTextBlockFormat format = block.blockFormat();
    format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(block).setBlockFormat(format);
    document.markContentsDirty(block.position(), document.characterCount() - block.position());
}

QTextCharFormat bodyCharFormat()
{
    QTextCharFormat format;
    format.setFontFamilies({bodyFamily()});
    format.setFontPointSize(kBodyPointSize);
    format.setFontWeight(QFont::Normal);
    return format;
}

QTextBlockFormat bodyBlockFormat()
{
    QTextBlockFormat format;
    format.setTopMargin(4);
    format.setBottomMargin(4);
    return format;
}

// Starts a new block at the end, or reuses the document's first one while it is empty.
void startBlock(QTextCursor &cursor, const QTextBlockFormat &block, const QTextCharFormat &chars)
{
    const QTextBlock current = cursor.block();
    if (current == cursor.document()->firstBlock() && current.length() == 1 && !current.textList() &&
        !cursor.currentTable()) {
        cursor.setBlockFormat(block);
        cursor.setBlockCharFormat(chars);
        cursor.setCharFormat(chars);
        return;
    }
    cursor.insertBlock(block, chars);
}

// The runs of one block's inline markdown, set on `base`.
void insertInline(QTextCursor &cursor, QStringView text, const QTextCharFormat &base)
{
    for (const InlineRun &run : MarkdownView::inlineRuns(text)) {
        QTextCharFormat format = base;
        if (run.has(InlineRun::Strong))
            format.setFontWeight(MarkdownView::strongWeight(base.fontWeight() > 0 ? base.fontWeight() : QFont::Normal));
        if (run.has(InlineRun::Emphasis))
            format.setFontItalic(true);
        if (run.has(InlineRun::Code)) {
            format.setFontFamilies({MarkdownView::monospaceFamily()});
            format.setBackground(kCodeBackground);
        }
        if (!run.link.isEmpty()) {
            if (const std::optional<QUrl> url = links::webURL(run.link)) {
                format.setAnchor(true);
                format.setAnchorHref(QString::fromUtf8(url->toEncoded()));
                format.setForeground(kLinkColour);
                format.setFontUnderline(true);
            }
        }
        cursor.insertText(inBlock(run.text), format);
    }
}

// Qt marks every item of a text list dirty each time one joins it, so a list
// costs the square of its length to build; a list runs on past this many
// items as paragraphs indented as its items, numbered in their text.
constexpr qint64 kMaxTextListItems = 500;

// The lists open at each depth. An item joins the list of its depth while the
// items there run on with the same kind and numbering, else starts a new one
// (numbered from 1, as the parse numbers the first item after a break); an
// item closes the lists nested deeper than it.
struct ListState {
    struct Open {
        QTextList *list = nullptr;  // none once a numbered list runs on in text
        bool ordered = false;
        qint64 last = 0;  // the number of the last numbered item
    };
    QList<Open> open;
};

void appendListItem(QTextCursor &cursor, const MarkdownBlock &block, const MarkdownBlock::ListItem &item,
                    ListState &lists)
{
    const qsizetype depth = std::max<qint64>(item.depth, 0);
    if (lists.open.size() > depth + 1)
        lists.open.resize(depth + 1);
    ListState::Open *open = depth < lists.open.size() ? &lists.open[depth] : nullptr;
    const bool runsOn = open && open->ordered == item.ordered && (open->list || item.ordered) &&
                        (!item.ordered || item.index == open->last + 1);
    const bool full = runsOn && (!open->list || open->list->count() >= kMaxTextListItems);
    if (runsOn && full && item.ordered) {
        QTextBlockFormat format = bodyBlockFormat();
        format.setIndent(int(depth) + 1);
        startBlock(cursor, format, bodyCharFormat());
        cursor.insertText(QString::number(item.index) + QStringLiteral(". "), bodyCharFormat());
        open->list = nullptr;
        open->last = item.index;
        insertInline(cursor, block.content, bodyCharFormat());
        return;
    }
    startBlock(cursor, bodyBlockFormat(), bodyCharFormat());
    if (runsOn && !full) {
        open->list->add(cursor.block());
    } else {
        QTextListFormat format;
        static constexpr QTextListFormat::Style bullets[] = {QTextListFormat::ListDisc, QTextListFormat::ListCircle,
                                                             QTextListFormat::ListSquare};
        format.setStyle(item.ordered ? QTextListFormat::ListDecimal : bullets[depth % 3]);
        format.setIndent(int(depth) + 1);
        lists.open.resize(depth + 1);
        lists.open[depth] = {cursor.createList(format), item.ordered, 0};
        open = &lists.open[depth];
    }
    open->last = item.index;
    insertInline(cursor, block.content, bodyCharFormat());
}

// The table has its header row's columns, as on screen (a longer row's
// extra cells are not shown there either).
void appendTable(QTextCursor &cursor, const MarkdownBlock::Table &table)
{
    const qsizetype columns = table.headers.size();
    if (columns == 0)
        return;
    startBlock(cursor, bodyBlockFormat(), bodyCharFormat());
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderBrush(kRuleColour);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellPadding(4);
    format.setCellSpacing(0);
    format.setHeaderRowCount(1);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // One change for the whole table: cell by cell, Qt would take in each
    // cell's text as a change of its own, at a cost that grows with the table.
    cursor.beginEditBlock();
    QTextTable *made = cursor.insertTable(int(table.rows.size()) + 1, int(columns), format);
    QTextCharFormat header = bodyCharFormat();
    header.setFontWeight(QFont::DemiBold);
    for (qsizetype c = 0; c < table.headers.size(); ++c) {
        QTextCursor cell = made->cellAt(0, int(c)).firstCursorPosition();
        insertInline(cell, table.headers.at(c), header);
    }
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const QStringList &row = table.rows.at(r);
        for (qsizetype c = 0; c < std::min(row.size(), columns); ++c) {
            QTextCursor cell = made->cellAt(int(r) + 1, int(c)).firstCursorPosition();
            insertInline(cell, row.at(c), bodyCharFormat());
        }
    }
    cursor.endEditBlock();
    cursor.movePosition(QTextCursor::End);
}

void appendRule(QTextCursor &cursor)
{
    QTextBlockFormat rule;
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    startBlock(cursor, rule, bodyCharFormat());
}

// A small bold label, then the items as a bulleted list of links.
void appendLinkedItems(QTextCursor &cursor, const QString &label, const QList<LinkedItem> &items)
{
    if (items.isEmpty())
        return;
    QTextCharFormat bold = bodyCharFormat();
    bold.setFontWeight(QFont::DemiBold);
    startBlock(cursor, bodyBlockFormat(), bold);
    cursor.insertText(label, bold);
    QTextList *list = nullptr;
    for (const LinkedItem &item : items) {
        startBlock(cursor, bodyBlockFormat(), bodyCharFormat());
        if (list) {
            list->add(cursor.block());
        } else {
            QTextListFormat format;
            format.setStyle(QTextListFormat::ListDisc);
            format.setIndent(1);
            list = cursor.createList(format);
        }
        QTextCharFormat name = bodyCharFormat();
        if (item.link) {
            name.setAnchor(true);
            name.setAnchorHref(QString::fromUtf8(item.link->toEncoded()));
            name.setForeground(kLinkColour);
            name.setFontUnderline(true);
        }
        cursor.insertText(inBlock(item.name), name);
        if (!item.note.isEmpty()) {
            QTextCharFormat note = bodyCharFormat();
            note.setForeground(kSecondaryText);
            cursor.insertText(QStringLiteral(" (") + item.note + u')', note);
        }
    }
}

void appendVerification(QTextCursor &cursor, const VerificationLines &lines)
{
    QTextCharFormat bold = bodyCharFormat();
    bold.setFontWeight(QFont::DemiBold);
    startBlock(cursor, bodyBlockFormat(), bold);
    cursor.insertText(QCoreApplication::translate("ConversationDocument", "Verification: "), bold);
    cursor.insertText(lines.title, bodyCharFormat());
    QTextList *list = nullptr;
    for (const QString &pass : lines.passes) {
        startBlock(cursor, bodyBlockFormat(), bodyCharFormat());
        if (list) {
            list->add(cursor.block());
        } else {
            QTextListFormat format;
            format.setStyle(QTextListFormat::ListDisc);
            format.setIndent(1);
            list = cursor.createList(format);
        }
        cursor.insertText(pass, bodyCharFormat());
    }
}

// The body of a message: the user's text as typed, or the rendered answer.
void appendBody(QTextCursor &cursor, const ChatMessage &message)
{
    const QString markdown = visibleMarkdown(message);
    if (markdown.isEmpty())
        return;
    if (isAnswer(message)) {
        appendMarkdown(cursor, markdown);
        return;
    }
    for (const QString &paragraph : markdown.split(QStringLiteral("\n\n"))) {
        startBlock(cursor, bodyBlockFormat(), bodyCharFormat());
        cursor.insertText(inBlock(paragraph), bodyCharFormat());
    }
}

// --- the Markdown form -----------------------------------------------------------

QString linkedItemsMarkdown(const QString &label, const QList<LinkedItem> &items)
{
    if (items.isEmpty())
        return {};
    QString out = QStringLiteral("**") + label + QStringLiteral("**\n\n");
    for (const LinkedItem &item : items) {
        out += QStringLiteral("- ");
        if (item.link)
            out += u'[' + markdownLinkText(item.name) + QStringLiteral("](") + markdownURL(*item.link) + u')';
        else
            out += markdownLinkText(item.name);
        if (!item.note.isEmpty())
            out += QStringLiteral(" (") + item.note + u')';
        out += u'\n';
    }
    return out + u'\n';
}

}  // namespace

QString extension(Format format)
{
    switch (format) {
        case Format::pdf:
            return QStringLiteral("pdf");
        case Format::odt:
            return QStringLiteral("odt");
        case Format::markdown:
            return QStringLiteral("md");
        case Format::html:
            return QStringLiteral("html");
    }
    return {};
}

std::optional<Format> formatFromExtension(QStringView extension)
{
    const QString lower = extension.toString().toLower();
    if (lower == u"pdf")
        return Format::pdf;
    if (lower == u"odt")
        return Format::odt;
    if (lower == u"md" || lower == u"markdown")
        return Format::markdown;
    if (lower == u"html" || lower == u"htm")
        return Format::html;
    return std::nullopt;
}

QString nameFilter(Format format)
{
    switch (format) {
        case Format::pdf:
            return QCoreApplication::translate("ConversationDocument", "PDF document (*.pdf)");
        case Format::odt:
            return QCoreApplication::translate("ConversationDocument", "OpenDocument Text (*.odt)");
        case Format::markdown:
            return QCoreApplication::translate("ConversationDocument", "Markdown (*.md)");
        case Format::html:
            return QCoreApplication::translate("ConversationDocument", "Web page (*.html)");
    }
    return {};
}

QString suggestedFileName(const QString &title, Format format)
{
    const QString suffix = u'.' + extension(format);
    QString name = localfiles::cleanName(title, localfiles::kMaxNameBytes - suffix.toUtf8().size());
    if (name.isEmpty())
        name = QCoreApplication::translate("ConversationDocument", "Conversation");
    return name + suffix;
}

QString speaker(const ChatMessage &message)
{
    return isAnswer(message) ? QCoreApplication::translate("ConversationDocument", "Corvanta")
                             : QCoreApplication::translate("ConversationDocument", "You");
}

QString timeText(const QDateTime &at, const QLocale &locale)
{
    if (!at.isValid())
        return {};
    return locale.toString(at.toLocalTime().date(), QLocale::ShortFormat) + u' ' + bubble::shortTime(at, locale);
}

QString speakerLine(const ChatMessage &message, const QLocale &locale)
{
    const QString time = timeText(message.createdAt, locale);
    return time.isEmpty() ? speaker(message) : speaker(message) + QStringLiteral(" \u00B7 ") + time;
}

QString visibleMarkdown(const ChatMessage &message)
{
    if (isAnswer(message))
        return MarkdownView::preprocess(message.content);
    return message.content;
}

QString headingMarkdown(const Heading &heading, const QLocale &locale)
{
    QString title = heading.title.trimmed();
    title.replace(u'\n', u' ').replace(u'\r', u' ');
    QString out = QStringLiteral("# ") +
                  (title.isEmpty() ? QCoreApplication::translate("ConversationDocument", "Conversation") : title) +
                  QStringLiteral("\n\n");
    if (heading.matter && !heading.matter->trimmed().isEmpty())
        out += QCoreApplication::translate("ConversationDocument", "Matter: ") + heading.matter->trimmed() +
               QStringLiteral("\n\n");
    out += QCoreApplication::translate("ConversationDocument", "Exported ") + timeText(heading.exportedAt, locale) +
           QStringLiteral("\n\n---\n\n");
    return out;
}

QString messageMarkdown(const ChatMessage &message, const QLocale &locale)
{
    const QString time = timeText(message.createdAt, locale);
    QString out = QStringLiteral("**") + speaker(message) + QStringLiteral("**");
    if (!time.isEmpty())
        out += QStringLiteral(" \u00B7 ") + time;
    out += QStringLiteral("\n\n");
    const QString body = visibleMarkdown(message);
    if (!body.isEmpty())
        out += body + QStringLiteral("\n\n");
    out += linkedItemsMarkdown(QCoreApplication::translate("ConversationDocument", "Generated documents"),
                               linkedDocuments(message));
    if (const std::optional<VerificationLines> lines = verificationLines(message)) {
        out += QCoreApplication::translate("ConversationDocument", "**Verification:** ") + lines->title +
               QStringLiteral("\n\n");
        for (const QString &pass : lines->passes)
            out += QStringLiteral("- ") + pass + u'\n';
        if (!lines->passes.isEmpty())
            out += u'\n';
    }
    out +=
        linkedItemsMarkdown(QCoreApplication::translate("ConversationDocument", "Shared files"), linkedFiles(message));
    return out;
}

void prepare(QTextDocument &document, const Heading &heading)
{
    QFont font(bodyFamily());
    font.setPointSizeF(kBodyPointSize);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setMetaInformation(QTextDocument::DocumentTitle,
                                heading.title.trimmed().isEmpty()
                                    ? QCoreApplication::translate("ConversationDocument", "Conversation")
                                    : heading.title);
    // The undo stack would keep a copy of every insertion.
    document.setUndoRedoEnabled(false);
}

void appendHeading(QTextCursor &cursor, const Heading &heading, const QLocale &locale)
{
    QTextBlockFormat titleBlock;
    titleBlock.setHeadingLevel(1);
    titleBlock.setBottomMargin(8);
    QTextCharFormat titleChars = bodyCharFormat();
    titleChars.setFontPointSize(20);
    titleChars.setFontWeight(QFont::Bold);
    startBlock(cursor, titleBlock, titleChars);
    const QString title = heading.title.trimmed();
    cursor.insertText(
        inBlock(title.isEmpty() ? QCoreApplication::translate("ConversationDocument", "Conversation") : title),
        titleChars);

    QTextCharFormat secondary = bodyCharFormat();
    secondary.setForeground(kSecondaryText);
    if (heading.matter && !heading.matter->trimmed().isEmpty()) {
        startBlock(cursor, bodyBlockFormat(), secondary);
        cursor.insertText(
            QCoreApplication::translate("ConversationDocument", "Matter: ") + inBlock(heading.matter->trimmed()),
            secondary);
    }
    startBlock(cursor, bodyBlockFormat(), secondary);
    cursor.insertText(
        QCoreApplication::translate("ConversationDocument", "Exported ") + timeText(heading.exportedAt, locale),
        secondary);
    appendRule(cursor);
}

namespace {
void appendOneMessage(QTextCursor &cursor, const ChatMessage &message, const QLocale &locale);
}  // namespace

void appendMessage(QTextCursor &cursor, const ChatMessage &message, const QLocale &locale)
{
    appendMessages(cursor, std::span<const ChatMessage>(&message, 1), locale);
}

void appendMessages(QTextCursor &cursor, std::span<const ChatMessage> messages, const QLocale &locale)
{
    // One change for them all: Qt takes in a change once (a table's frames,
    // the layout of a document on pages, from a little above the change).
    QTextDocument &document = *cursor.document();
    const int from = cursor.block().blockNumber();
    cursor.beginEditBlock();
    for (const ChatMessage &message : messages)
        appendOneMessage(cursor, message, locale);
    cursor.endEditBlock();
    if (document.pageSize().height() > 0) {
        for (QTextBlock block = document.findBlockByNumber(from); block.isValid(); block = block.next())
            keepSpeakerWithText(document, block);
    }
}

namespace {

void appendOneMessage(QTextCursor &cursor, const ChatMessage &message, const QLocale &locale)
{
    QTextBlockFormat line = bodyBlockFormat();
    line.setTopMargin(16);
    line.setProperty(kSpeakerLineProperty, true);
    QTextCharFormat name = bodyCharFormat();
    name.setFontWeight(QFont::Bold);
    startBlock(cursor, line, name);
    cursor.insertText(speaker(message), name);
    const QString time = timeText(message.createdAt, locale);
    if (!time.isEmpty()) {
        QTextCharFormat secondary = bodyCharFormat();
        secondary.setForeground(kSecondaryText);
        cursor.insertText(QStringLiteral(" \u00B7 ") + time, secondary);
    }
    appendBody(cursor, message);
    appendLinkedItems(cursor, QCoreApplication::translate("ConversationDocument", "Generated documents"),
                      linkedDocuments(message));
    if (const std::optional<VerificationLines> lines = verificationLines(message))
        appendVerification(cursor, *lines);
    appendLinkedItems(cursor, QCoreApplication::translate("ConversationDocument", "Shared files"),
                      linkedFiles(message));
}

}  // namespace

void appendMarkdown(QTextCursor &cursor, QStringView markdown)
{
    // One edit: outside an edit block every insertion lays out its whole
    // block again to place the cursor, and a paragraph of many styled runs
    // would take time that grows with the square of its length.
    cursor.beginEditBlock();
    ListState lists;
    for (const MarkdownBlock &block : MarkdownView::parseBlocks(markdown)) {
        if (!std::holds_alternative<MarkdownBlock::ListItem>(block.kind))
            lists = {};
        std::visit(
            [&](const auto &kind) {
                using Kind = std::decay_t<decltype(kind)>;
                if constexpr (std::is_same_v<Kind, MarkdownBlock::Heading>) {
                    QTextBlockFormat format = bodyBlockFormat();
                    format.setHeadingLevel(int(kind.level));
                    format.setTopMargin(kind.level <= 2 ? 10 : 6);
                    QTextCharFormat chars = bodyCharFormat();
                    static constexpr qreal sizes[] = {15, 13, 11.5, 10.5, 10.5, 10.5};
                    chars.setFontPointSize(sizes[std::clamp<qint64>(kind.level, 1, 6) - 1]);
                    chars.setFontWeight(kind.level <= 2 ? QFont::Bold : QFont::DemiBold);
                    startBlock(cursor, format, chars);
                    insertInline(cursor, block.content, chars);
                } else if constexpr (std::is_same_v<Kind, MarkdownBlock::ListItem>) {
                    appendListItem(cursor, block, kind, lists);
                } else if constexpr (std::is_same_v<Kind, MarkdownBlock::Code>) {
                    QTextBlockFormat format = bodyBlockFormat();
                    format.setBackground(kCodeBackground);
                    format.setNonBreakableLines(true);
                    format.setLeftMargin(6);
                    QTextCharFormat chars = bodyCharFormat();
                    chars.setFontFamilies({MarkdownView::monospaceFamily()});
                    chars.setFontPointSize(9);
                    startBlock(cursor, format, chars);
                    cursor.insertText(inBlock(block.content), chars);
                } else if constexpr (std::is_same_v<Kind, MarkdownBlock::Table>) {
                    appendTable(cursor, kind);
                } else if constexpr (std::is_same_v<Kind, MarkdownBlock::Quote>) {
                    QTextBlockFormat format = bodyBlockFormat();
                    format.setProperty(QTextFormat::BlockQuoteLevel, 1);
                    format.setLeftMargin(18);
                    QTextCharFormat chars = bodyCharFormat();
                    chars.setForeground(kSecondaryText);
                    startBlock(cursor, format, chars);
                    insertInline(cursor, block.content, chars);
                } else if constexpr (std::is_same_v<Kind, MarkdownBlock::ThematicBreak>) {
                    appendRule(cursor);
                } else {
                    startBlock(cursor, bodyBlockFormat(), bodyCharFormat());
                    insertInline(cursor, block.content, bodyCharFormat());
                }
            },
            block.kind);
    }
    cursor.endEditBlock();
}

QString messageHtml(const ChatMessage &message)
{
    QTextDocument document;
    QFont font(bodyFamily());
    font.setPointSizeF(kBodyPointSize);
    document.setDefaultFont(font);
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    appendBody(cursor, message);
    return document.toHtml();
}

QMimeData *clipboardData(const ChatMessage &message, bool formatted)
{
    auto *data = new QMimeData;
    const QString markdown = visibleMarkdown(message);
    if (formatted) {
        data->setHtml(messageHtml(message));
    } else {
        data->setData(QStringLiteral("text/markdown"), markdown.toUtf8());
    }
    data->setText(markdown);
    return data;
}

namespace {

// A document built without setPages() is laid out here, and its speaker
// lines kept with their text in one walk down it; each line moved lays out
// again all that follows it. `progress` is told every block and may stop the
// walk by returning false.
bool keepSpeakersWithTheirText(QTextDocument &document, const PaintProgress &progress)
{
    const int blocks = document.blockCount();
    int done = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (progress && !progress(PaintStage::layout, done++, blocks))
            return false;
        keepSpeakerWithText(document, block);
    }
    return true;
}

}  // namespace

void setPages(QTextDocument &document, const QPagedPaintDevice &device)
{
    document.documentLayout()->setPaintDevice(layoutDevice());
    document.setPageSize(layoutPageSize(device));
}

bool paint(QTextDocument &document, QPagedPaintDevice &device, const PaintProgress &progress)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    const QSizeF pageSize = layoutPageSize(device);
    if (document.pageSize() != pageSize || layout->paintDevice() != layoutDevice()) {
        setPages(document, device);
        if (!keepSpeakersWithTheirText(document, progress)) {
            layout->setPaintDevice(nullptr);
            return false;
        }
    }
    const qreal scaleX = device.logicalDpiX() / kLayoutDpi;
    const qreal scaleY = device.logicalDpiY() / kLayoutDpi;
    const int pages = document.pageCount();
    bool complete = true;
    {
        QPainter painter(&device);
        if (!painter.isActive()) {
            layout->setPaintDevice(nullptr);
            return false;
        }
        painter.scale(scaleX, scaleY);
        for (int index = 0; index < pages && complete; ++index) {
            if (index > 0 && !device.newPage()) {
                complete = false;
                break;
            }
            painter.save();
            const QRectF view(0, index * pageSize.height(), pageSize.width(), pageSize.height());
            painter.translate(0, -view.top());
            painter.setClipRect(view);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = view;
            context.palette.setColor(QPalette::Text, Qt::black);
            layout->draw(&painter, context);
            painter.restore();
            if (progress && !progress(PaintStage::pages, index + 1, pages))
                complete = false;
        }
    }
    layout->setPaintDevice(nullptr);
    return complete;
}

}  // namespace exportdoc
