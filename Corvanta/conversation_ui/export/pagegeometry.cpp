#include "pagegeometry.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QtMath>

#include <cmath>

namespace exportdoc {

qreal pageStride(qreal pageHeight)
{
    return std::floor(pageHeight / kLayoutUnit) * kLayoutUnit;
}

qreal pageTop(qreal pageHeight, int index)
{
    return index * pageStride(pageHeight);
}

int pageOf(qreal top, qreal pageHeight)
{
    return qFloor((top + kPageEdge) / pageStride(pageHeight));
}

// Measured on a line far taller than a page, so that it is exact to well
// under a unit at a page's height.
qreal layoutScale(const QTextDocument &document)
{
    constexpr qreal kProbe = 65536;
    QTextDocument probe;
    probe.setDocumentMargin(0);
    probe.documentLayout()->setPaintDevice(document.documentLayout()->paintDevice());
    probe.setPageSize(document.pageSize());
    QTextBlockFormat line;
    line.setLineHeight(kProbe, QTextBlockFormat::FixedHeight);
    QTextCursor(&probe).setBlockFormat(line);
    return probe.documentLayout()->documentSize().height() / kProbe;
}

}  // namespace exportdoc
