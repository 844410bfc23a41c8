#include "conversationdocument.h"

#include "blockformat.h"
#include "exportstyle.h"
#include "exportwalk.h"
#include "htmlwriter.h"
#include "localfiles.h"
#include "markdownparser.h"
#include "markdownwriter.h"
#include "messagebubble.h"
#include "pagegeometry.h"
#include "richtext.h"
#include "richwriter.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QMimeData>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QUrl>
#include <QtMath>

#include <algorithm>
#include <memory>
#include <span>

namespace exportdoc {

namespace {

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

bool isAnswer(const ChatMessage &message)
{
    return message.role != MessageRole::user;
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

QString documentTitle(const QString &title)
{
    const QString trimmed = title.trimmed();
    return trimmed.isEmpty() ? QCoreApplication::translate("ConversationDocument", "Conversation") : trimmed;
}

QString suggestedFileName(const QString &title, Format format)
{
    const QString suffix = u'.' + extension(format);
    QString name = localfiles::cleanName(title, localfiles::kMaxNameBytes - suffix.toUtf8().size());
    if (name.isEmpty())
        name = documentTitle({});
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

QString visibleMarkdown(const ChatMessage &message)
{
    if (isAnswer(message))
        return MarkdownView::preprocess(message.content, MarkdownView::textState(message.isStreaming));
    return message.content;
}

// --- the rich document
// ---------------------------------------------------------

namespace {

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

// A paragraph kept with the next one (a speaker line, a heading) that the
// pages leave at the foot of one page, the next starting on the next page,
// begins that next page instead, with the paragraphs kept with it above it
// (startPageWithKept). A table after it that the layout puts on the next
// page whole takes them with it here; one the writer's pager then moves
// there whole takes them with it too (tablepager.h). At the end of a
// document being built, all after it is its own message.
void keepWithNext(QTextDocument &document, const QTextBlock &block)
{
    if (!block.isValid() || !block.blockFormat().boolProperty(kKeepWithNextProperty))
        return;
    // What follows it, past empty paragraphs (the one a table is led by, a
    // hidden line): a table's first cell, which the layout may have put on
    // the next page with the whole table.
    QTextBlock text = block.next();
    while (text.isValid() && text.length() <= 1)
        text = text.next();
    if (!text.isValid())
        return;
    const qreal pageHeight = document.pageSize().height();
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    if (pageOf(firstLineTop(layout, block), pageHeight) == pageOf(firstLineTop(layout, text), pageHeight))
        return;
    startPageWithKept(document, block);
}

// The document's own font: the body text's.
QFont bodyFont()
{
    const style::Block body = style::block(Para::body);
    QFont font(style::familyName(body.family));
    font.setPointSizeF(body.pointSize);
    return font;
}

// The pages' font, which every run of the document takes what it does not set
// from. Latin text is drawn glyph by glyph as the font's character table
// gives it, without the contextual forms Inter puts in for brackets, colons
// and dashes beside digits: a PDF reader finds the text of a glyph only
// through that table, so "(2014)" and "17:08" are found and copied as they
// are written. Scripts that need shaping (Devanagari, Tamil …) are shaped.
QFont pageFont()
{
    QFont font = bodyFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

}  // namespace

void prepare(QTextDocument &document, const Heading &heading)
{
    document.setDefaultFont(pageFont());
    document.setDocumentMargin(0);
    document.setIndentWidth(style::kListIndent);
    document.setMetaInformation(QTextDocument::DocumentTitle, documentTitle(heading.title));
    // The undo stack would keep a copy of every insertion.
    document.setUndoRedoEnabled(false);
}

void appendHeading(QTextCursor &cursor, const Heading &heading, const QLocale &locale)
{
    RichWriter writer(cursor);
    walkHeading(writer, heading, locale);
}

bool appendMessage(QTextCursor &cursor, const ChatMessage &message, const QLocale &locale,
                   const std::function<bool()> &keepGoing)
{
    return appendMessages(cursor, std::span<const ChatMessage>(&message, 1), locale, keepGoing);
}

bool appendMessages(QTextCursor &cursor, std::span<const ChatMessage> messages, const QLocale &locale,
                    const std::function<bool()> &keepGoing)
{
    // One change for them all: Qt takes in a change once (a table's frames,
    // the layout of a document on pages, from a little above the change);
    // outside an edit block every insertion lays out its whole block again.
    // A long message is taken in a step at a time (a piece of a table, a run
    // of paragraphs: richwriter.h), each its own change, and the work may
    // stop between them. On pages a step, once laid out, keeps the speaker
    // lines and headings written since with their text; after it, and apart
    // from it, the writer's table pager cuts the tables written since where
    // they then stand (tablepager.h).
    QTextDocument &document = *cursor.document();
    const bool paged = document.pageSize().height() > 0;
    int from = cursor.block().blockNumber();
    RichWriter *writing = nullptr;
    // The paragraphs written since `from` kept with the next ones; the last
    // is looked at again after the next step, which writes its next one. A
    // table cut at its page after a step moves what follows it, which that
    // step kept where it then stood: the kept paragraphs from the cut on (and
    // the one above, kept with the table) are looked at again.
    const auto keepWritten = [&] {
        if (!paged)
            return;
        if (const int moved = writing ? writing->takeMovedFrom() : -1; moved >= 0)
            from = std::min(from, std::max(0, document.findBlock(moved).blockNumber() - 1));
        QTextBlock block = document.findBlockByNumber(from);
        for (; block.isValid(); block = block.next()) {
            keepWithNext(document, block);
            from = block.blockNumber();
        }
    };
    const auto step = [&] {
        cursor.endEditBlock();
        keepWritten();
        const bool going = !keepGoing || keepGoing();
        cursor.beginEditBlock();
        return going;
    };
    cursor.beginEditBlock();
    RichWriter writer = paged ? RichWriter(cursor, RichWriter::onPages, step) : RichWriter(cursor, step);
    writing = &writer;
    bool going = true;
    for (const ChatMessage &message : messages) {
        going = !writer.stopped() && (!keepGoing || keepGoing());
        if (!going)
            break;
        walkMessage(writer, message, locale);
    }
    if (going)
        writer.finish();
    cursor.endEditBlock();
    keepWritten();
    return going && !writer.stopped();
}

QString messageHtml(const ChatMessage &message)
{
    return HtmlWriter::fragment(message);
}

QMimeData *clipboardData(const ChatMessage &message, bool formatted)
{
    auto *data = new QMimeData;
    const QString markdown =
        messageMarkdown(visibleMarkdown(message), isAnswer(message) ? Html::asText : Html::asTyped);
    if (formatted) {
        data->setHtml(messageHtml(message));
    } else {
        data->setData(QStringLiteral("text/markdown"), markdown.toUtf8());
    }
    data->setText(markdown);
    return data;
}

namespace {

// A document built without setPages() is laid out here, and its paragraphs
// kept with the next ones in one walk down it; each one moved lays out again
// all that follows it. `progress` is told every block and may stop the walk
// by returning false.
bool keepEachWithNext(QTextDocument &document, const PaintProgress &progress)
{
    const int blocks = document.blockCount();
    int done = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (progress && !progress(PaintStage::layout, done++, blocks))
            return false;
        keepWithNext(document, block);
    }
    return true;
}

}  // namespace

void setPages(QTextDocument &document, const QPagedPaintDevice &device)
{
    document.documentLayout()->setPaintDevice(layoutDevice());
    document.setPageSize(layoutPageSize(device));
}

namespace {

// A PDF keeps the text of what is drawn outside the clip too, so each page
// must draw the lines on it and no other. Qt's own drawing of a page (as in
// QTextDocument::print) draws more: every line that meets the page, its edges
// included, and of a paragraph that begins on an earlier page the line before
// the page as well (QTextLayout::draw starts at the last line above its
// clip). So the pages are cut where the layout cuts them (pageTop), their
// edges left out, and the paragraph a page begins inside of has its lines on
// the page drawn one by one.
struct Straddling {
    QTextBlock block;
    QPointF origin;    // of its lines
    qreal bottom = 0;  // the paragraph's end
};

// The paragraphs each page begins inside of, by page, found in one walk: at
// most one of the root frame (the first), and those of a table's cells when
// a row goes on over the page.
QHash<int, QList<Straddling>> paragraphsAcrossPages(QTextDocument &document, qreal pageHeight)
{
    QHash<int, QList<Straddling>> across;
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *lines = block.layout();
        if (!lines || lines->lineCount() < 2)
            continue;
        const QRectF bounds = layout->blockBoundingRect(block);
        const qreal top = bounds.top();
        const int first = pageOf(top + lines->lineAt(0).y(), pageHeight);
        const int last = pageOf(top + lines->lineAt(lines->lineCount() - 1).y(), pageHeight);
        if (first == last)
            continue;
        const bool inRoot = QTextCursor(block).currentFrame() == document.rootFrame();
        for (int page = first + 1; page <= last; ++page) {
            QList<Straddling> &parts = across[page];
            const Straddling part{block, bounds.topLeft(), bounds.bottom()};
            if (inRoot)
                parts.prepend(part);
            else
                parts.append(part);
        }
    }
    return across;
}

// Moves the lines of `part` on pages before `page` below `below` (so that Qt
// draws none of its lines), or back; their places are kept in `places`.
void moveEarlierLines(const Straddling &part, int page, qreal below, qreal pageHeight, QList<QPointF> &places)
{
    QTextLayout *lines = part.block.layout();
    if (!places.isEmpty()) {
        for (int i = 0; i < places.size(); ++i)
            lines->lineAt(i).setPosition(places[i]);
        places.clear();
        return;
    }
    for (int i = 0; i < lines->lineCount() && pageOf(part.origin.y() + lines->lineAt(i).y(), pageHeight) < page; ++i) {
        QTextLine line = lines->lineAt(i);
        places.append(line.position());
        line.setPosition(QPointF(line.x(), below - part.origin.y() + 1));
    }
}

// Draws the lines of `part` on `page` one by one.
void drawLinesOn(QPainter &painter, const Straddling &part, int page, qreal pageHeight)
{
    const QTextLayout *lines = part.block.layout();
    for (int i = 0; i < lines->lineCount(); ++i) {
        const QTextLine line = lines->lineAt(i);
        const int on = pageOf(part.origin.y() + line.y(), pageHeight);
        if (on > page)
            break;
        if (on == page)
            line.draw(&painter, part.origin);
    }
}

// Draws page `index` of the document, `view` in its coordinates. A paragraph
// of the root frame the page begins inside of is drawn first, alone, clipped to
// its end (Qt fills its background to where its lines were moved); a table's
// cells that go on over the page have their lines moved for the whole page.
void drawPage(QPainter &painter, QTextDocument &document, const QRectF &view, int index,
              const QList<Straddling> &across)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    const qreal pageHeight = document.pageSize().height();
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view.adjusted(0, kPageEdge, 0, -kPageEdge);
    context.palette.setColor(QPalette::Text, Qt::black);
    QList<QList<QPointF>> places(across.size());
    qsizetype cells = 0;
    QRectF rest = view;
    if (!across.isEmpty() && QTextCursor(across.front().block).currentFrame() == document.rootFrame()) {
        const Straddling &part = across.front();
        const qreal end = std::min(part.bottom, view.bottom());
        moveEarlierLines(part, index, end, pageHeight, places[0]);
        painter.setClipRect(QRectF(view.left(), view.top(), view.width(), end - view.top()));
        QAbstractTextDocumentLayout::PaintContext alone = context;
        alone.clip.setBottom(end);
        layout->draw(&painter, alone);
        moveEarlierLines(part, index, end, pageHeight, places[0]);
        painter.setPen(Qt::black);
        drawLinesOn(painter, part, index, pageHeight);
        rest.setTop(end);
        context.clip.setTop(end + kPageEdge);
        cells = 1;
    }
    if (rest.height() <= 0)
        return;
    for (qsizetype i = cells; i < across.size(); ++i)
        moveEarlierLines(across[i], index, view.bottom(), pageHeight, places[i]);
    painter.setClipRect(rest);
    layout->draw(&painter, context);
    painter.setPen(Qt::black);
    for (qsizetype i = cells; i < across.size(); ++i) {
        moveEarlierLines(across[i], index, view.bottom(), pageHeight, places[i]);
        drawLinesOn(painter, across[i], index, pageHeight);
    }
}

}  // namespace

namespace {

// A document on the pages: from `firstPage` on (0 but for a document of a
// PageChain after its first), with the paragraphs each of its pages begins
// inside of (paragraphsAcrossPages), by its own page.
struct OnPages {
    QTextDocument *document = nullptr;
    int firstPage = 0;
    QHash<int, QList<Straddling>> across;
};

// Where a document laid out on pages ends: on which of its pages, and how far
// down it (in whole units, as the layout puts it).
struct End {
    int page = 0;
    qreal down = 0;
};

End endOf(const QTextDocument &document)
{
    const qint64 height = qRound64(document.documentLayout()->documentSize().height() / kLayoutUnit);
    const qint64 stride = qRound64(pageStride(document.pageSize().height()) / kLayoutUnit);
    return {int(height / stride), qreal(height % stride) * kLayoutUnit};
}

// Paints the pages of the documents, one after another on them: a page where
// one ends and the next goes on has both drawn on it, each as its own page.
bool paintPages(std::span<const OnPages> documents, QPagedPaintDevice &device, const PaintProgress &progress)
{
    const QSizeF pageSize = layoutPageSize(device);
    const qreal scaleX = device.logicalDpiX() / kLayoutDpi;
    const qreal scaleY = device.logicalDpiY() / kLayoutDpi;
    // As many pages as one document of them all would have
    // (QTextDocument::pageCount()): up to the last one's end.
    const OnPages &last = documents.back();
    const int pages =
        qCeil((pageTop(pageSize.height(), last.firstPage) + last.document->documentLayout()->documentSize().height()) /
              pageSize.height());
    bool complete = true;
    QPainter painter(&device);
    if (!painter.isActive())
        return false;
    painter.scale(scaleX, scaleY);
    for (int index = 0; index < pages && complete; ++index) {
        if (index > 0 && !device.newPage()) {
            complete = false;
            break;
        }
        for (const OnPages &on : documents) {
            const int own = index - on.firstPage;  // the page among its own
            if (own < 0 || own > endOf(*on.document).page)
                continue;
            painter.save();
            const qreal top = pageTop(pageSize.height(), own);
            const QRectF view(0, top, pageSize.width(), pageTop(pageSize.height(), own + 1) - top);
            painter.translate(0, -view.top());
            drawPage(painter, *on.document, view, own, on.across.value(own));
            painter.restore();
        }
        if (progress && !progress(PaintStage::pages, index + 1, pages))
            complete = false;
    }
    // A printer stopped midway is told so before the painter ends, which
    // would send it what was painted as a whole print.
    if (!complete && device.devType() == QInternal::Printer)
        static_cast<QPrinter &>(device).abort();
    return complete;
}

}  // namespace

bool paint(QTextDocument &document, QPagedPaintDevice &device, const PaintProgress &progress)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    const QSizeF pageSize = layoutPageSize(device);
    if (document.pageSize() != pageSize || layout->paintDevice() != layoutDevice()) {
        setPages(document, device);
        if (!keepEachWithNext(document, progress)) {
            layout->setPaintDevice(nullptr);
            return false;
        }
    }
    const OnPages whole{&document, 0, paragraphsAcrossPages(document, pageSize.height())};
    const bool complete = paintPages({&whole, 1}, device, progress);
    layout->setPaintDevice(nullptr);
    return complete;
}

// --- the chain of documents
// ---------------------------------------------------------

struct PageChain::Link {
    std::unique_ptr<QTextDocument> document;
    QTextCursor cursor;     // at its end
    int firstPage = 0;      // the page it starts on, among all
    bool messages = false;  // it holds messages, not the heading alone
    bool whole = false;     // laid out whole again (layOutWhole)
};

namespace {

bool keptWithNext(const QTextDocument &document)
{
    return document.lastBlock().blockFormat().boolProperty(kKeepWithNextProperty);
}

// Lays a document of a chain out again whole, once all is written in it. Qt
// takes in each change from its last check point before it (a few pages up):
// taken so, a line a change left at a page's end may stay a fraction of a
// pixel over it (drawn on two pages), where a later change of one document of
// the whole conversation, laid out from further up, would move it to the next
// page (seen at 1,000 messages). Laid out whole, a document's pages are those
// of the one document.
void layOutWhole(QTextDocument &document)
{
    document.markContentsDirty(0, document.characterCount());
}

}  // namespace

PageChain::PageChain(const Heading &heading, const QPagedPaintDevice &device, const QLocale &locale) : m_locale(locale)
{
    auto document = std::make_unique<QTextDocument>();
    prepare(*document, heading);
    setPages(*document, device);
    QTextCursor cursor(document.get());
    appendHeading(cursor, heading, locale);
    m_lineScale = layoutScale(*document);
    m_links.push_back({std::move(document), cursor, 0});
}

PageChain::~PageChain() = default;

bool PageChain::append(std::span<const ChatMessage> messages, const std::function<bool()> &keepGoing)
{
    if (m_links.back().messages && !keptWithNext(*m_links.back().document))
        goOn();
    Link &last = m_links.back();
    last.messages = last.messages || !messages.empty();
    return appendMessages(last.cursor, messages, m_locale, keepGoing);
}

void PageChain::goOn()
{
    // Once the last is laid out whole, the next document starts with an empty
    // line as high as what the last fills of its last page, under which its
    // first paragraph comes where it would in one document: the space
    // between them is the larger of its space above and the last
    // paragraph's below it.
    Link &last = m_links.back();
    layOutWhole(*last.document);
    last.whole = true;
    const End end = endOf(*last.document);
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(last.document->defaultFont());
    document->setDocumentMargin(0);
    document->setIndentWidth(last.document->indentWidth());
    document->setUndoRedoEnabled(false);
    document->documentLayout()->setPaintDevice(layoutDevice());
    document->setPageSize(last.document->pageSize());
    QTextBlockFormat place;
    place.setProperty(kGoesOnProperty, true);
    // Half a unit over, so that the layout's scaling, then its rounding down
    // to whole units, gives `end.down` (a whole number of units).
    place.setLineHeight((end.down + kLayoutUnit / 2) / m_lineScale, QTextBlockFormat::FixedHeight);
    place.setTopMargin(0);
    place.setBottomMargin(last.document->lastBlock().blockFormat().bottomMargin());
    QTextCursor cursor(document.get());
    setHiddenLine(cursor, place, QTextCharFormat());
    const int firstPage = last.firstPage + end.page;
    m_links.push_back({std::move(document), cursor, firstPage});
}

qint64 PageChain::characterCount() const
{
    qint64 count = 0;
    for (const Link &link : m_links)
        count += link.document->characterCount();
    return count;
}

QString PageChain::title() const
{
    return m_links.front().document->metaInformation(QTextDocument::DocumentTitle);
}

bool PageChain::paint(QPagedPaintDevice &device, const PaintProgress &progress)
{
    Q_ASSERT(m_links.front().document->pageSize() == layoutPageSize(device));
    // A chain of one document is one document of the conversation already.
    if (m_links.size() > 1 && !m_links.back().whole) {
        layOutWhole(*m_links.back().document);
        m_links.back().whole = true;
    }
    std::vector<OnPages> documents;
    for (const Link &link : m_links) {
        QTextDocument &document = *link.document;
        documents.push_back({&document, link.firstPage, paragraphsAcrossPages(document, document.pageSize().height())});
    }
    const bool complete = paintPages(documents, device, progress);
    for (const Link &link : m_links)
        link.document->documentLayout()->setPaintDevice(nullptr);
    return complete;
}

}  // namespace exportdoc
