/*
 * Turns inline markdown into the HTML subset that Qt rich text shows. A caller takes a block's
 * size and weight from blockFont and hands them to inlineText, which splits the text into runs,
 * asks runFont for the font of each, and writes a tag or style only where a run differs from the
 * block. Run text and link targets pass through escapeRichText before they join the markup. The
 * functions share no state.
 */
#include "markdownrichtext.h"

#include "blockformat.h"

namespace {

QString cssColor(const QColor &color)
{
    // HexArgb puts alpha first, the order Qt reads back: red at alpha 128 becomes #80ff0000.
    return color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb);
}

}  // namespace

namespace MarkdownView {

BlockFont blockFont(const MarkdownBlock &block)
{
    if (const auto *heading = std::get_if<MarkdownBlock::Heading>(&block.kind)) {
        switch (heading->level) {
            case 1:
                return {17, 700, 5, 8};
            case 2:
                return {15, 700, 5, 8};
            case 3:
                return {14, 600, 5, 0};
            default:
                // Levels 4 to 6 share this font, so they look alike.
                return {13, 600, 5, 0};
        }
    }
    if (std::holds_alternative<MarkdownBlock::Paragraph>(block.kind) ||
        std::holds_alternative<MarkdownBlock::ListItem>(block.kind))
        return {13, 400, 3, 0};
    if (std::holds_alternative<MarkdownBlock::Code>(block.kind))
        return {12, 400, 0, 0};
    return {13, 400, 0, 0};
}

int strongWeight(int weight)
{
    // Each step lands on a heavier weight, so strong text stands out in headings too: 400 gives
    // 600, 600 gives 700, 700 gives 900. From 900 up the result is 900.
    if (weight < 500)
        return 600;  // regular and anything lighter: semibold
    if (weight < 700)
        return 700;  // medium and semibold: bold
    return 900;      // bold, heavy and black: black
}

InlineFont runFont(const InlineRun &run, int pixelSize, int weight)
{
    InlineFont font;
    font.pixelSize = pixelSize;
    font.weight = weight;
    // Code is tested first and wins over strong: in a 17 pixel bold heading a strong code run is
    // 16 pixels at weight 400. Emphasis, link and script below still apply to it.
    if (run.has(InlineRun::Code)) {
        font.pixelSize = pixelSize - 1;
        font.weight = 400;
        font.monospace = true;
        font.codeBackground = true;
    } else if (run.has(InlineRun::Strong)) {
        font.weight = strongWeight(weight);
    }
    font.italic = run.has(InlineRun::Emphasis);
    font.link = !run.link.isEmpty();
    // Raised wins when a run has both flags.
    font.script = run.has(InlineRun::Raised) ? 1 : run.has(InlineRun::Lowered) ? -1 : 0;
    return font;
}

QString monospaceFamily()
{
    return QStringLiteral("DejaVu Sans Mono");
}

QString escapeRichText(QStringView text)
{
    QString out;
    // An eighth of headroom for entities, so 800 characters reserve 900; more escapes just make
    // the string grow.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            case 0:
                out += QChar(0xfffd);
                break;
            default:
                out += c;
        }
    }
    return out;
}

QString inlineText(QStringView text, int pixelSize, int weight, const InlineColors &colors, int lineSpacing)
{
    QString html = QStringLiteral("<p style=\"margin:0;white-space:pre-wrap");
    // With line-distance the pixels are added to the line's natural height instead of replacing
    // it.
    if (lineSpacing > 0)
        html += QStringLiteral(";line-height:%1px;-qt-line-height-type:line-distance").arg(lineSpacing);
    html += u"\">";
    // What the paragraph already has; the comparisons below leave out any size or weight equal to
    // it.
    const InlineFont base{pixelSize, weight, false, false, false, false};
    for (const InlineRun &run : inlineRuns(text)) {
        InlineFont font = runFont(run, pixelSize, weight);
        // Only a web link is a link (the link opener's rule), so a selection
        // copied from the screen carries no other scheme: the rest is its text.
        if (font.link && !links::webURL(run.link))
            font.link = false;
        // The anchor encloses the span, and the same flag closes it after the span, which keeps
        // the tags nested.
        if (font.link)
            html += QStringLiteral("<a href=\"") + escapeRichText(run.link) + QStringLiteral("\">");
        QString style;
        // Single quotes, because the style attribute itself is in double quotes.
        if (font.monospace)
            style += QStringLiteral("font-family:'") + monospaceFamily() + QStringLiteral("';");
        if (font.pixelSize != base.pixelSize)
            style += QStringLiteral("font-size:%1px;").arg(font.pixelSize);
        if (font.weight != base.weight)
            style += QStringLiteral("font-weight:%1;").arg(font.weight);
        if (font.italic)
            style += u"font-style:italic;";
        if (font.codeBackground)
            style += QStringLiteral("background-color:") + cssColor(colors.codeBackground) + u';';
        if (font.link)
            style += QStringLiteral("color:") + cssColor(colors.link) + QStringLiteral(";text-decoration:underline;");
        if (font.script)
            style += font.script > 0 ? QStringLiteral("vertical-align:super;") : QStringLiteral("vertical-align:sub;");
        // A run set just like the block needs no span.
        if (style.isEmpty()) {
            html += escapeRichText(run.text);
        } else {
            html += QStringLiteral("<span style=\"") + style + QStringLiteral("\">");
            html += escapeRichText(run.text);
            html += u"</span>";
        }
        if (font.link)
            html += u"</a>";
    }
    html += u"</p>";
    return html;
}

}  // namespace MarkdownView
