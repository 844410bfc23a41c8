/*
 * Turns inline markdown into styled spans, one for each parsed run and in the same order, for the
 * paragraphs and table cells of a rendered answer.
 */
#include "exportwalk.h"

#include "blockformat.h"
#include "markdowninline.h"

namespace exportdoc::walk_detail {

Spans inlineSpans(QStringView markdown, quint8 base)
{
    Spans spans;
    for (const InlineRun &run : MarkdownView::inlineRuns(markdown)) {
        // Only these three bits have the same value in both sets of flags; raised and lowered are
        // translated one by one below.
        Span span{run.text, quint8(base | (run.styles & (run::code | run::strong | run::emphasis))), {}};
        if (run.has(InlineRun::Raised))
            span.styles |= run::raised;
        if (run.has(InlineRun::Lowered))
            span.styles |= run::lowered;
        if (!run.link.isEmpty()) {
            // A link that gives no web address keeps its text, without the style or an href.
            if (const std::optional<QUrl> url = links::webURL(run.link)) {
                span.styles |= run::link;
                span.href = QString::fromUtf8(url->toEncoded());
            }
        }
        spans.append(std::move(span));
    }
    return spans;
}

}  // namespace exportdoc::walk_detail
