#include "documentrowitem.h"

#include "directpaint.h"
#include "palette.h"

#include <QAccessible>
#include <QCursor>
#include <QFontMetricsF>
#include <QPainter>
#include <QQuickWindow>
#include <QTextLine>

#include <cmath>
#include <functional>

namespace {

constexpr qreal kPad = 14;     // the content's inset from the card's sides
constexpr qreal kTop = 10;     // and from its top and bottom
constexpr qreal kGap = 12;     // between tile, texts, pills and buttons
constexpr qreal kButton = 26;  // a button's side
constexpr qreal kButtonGap = 4;
constexpr qreal kButtons = 3 * kButton + 2 * kButtonGap;

QFont fontOf(qreal pixels, QFont::Weight weight = QFont::Normal, qreal letterSpacing = 0)
{
    QFont font;
    font.setPixelSize(int(pixels));
    font.setWeight(weight);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

// Lays `text` out in `font`: on one line cut with an ellipsis to `width` (none:
// uncut), or wrapped to `width` when `wrap`. Returns its height.
qreal layOutText(QTextLayout &layout, const QString &text, const QFont &font, qreal width = -1, bool wrap = false)
{
    const auto layOut = [&](const QString &shown) {
        layout.clearLayout();
        layout.setText(shown);
        layout.setFont(font);
        QTextOption option;
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(wrap ? std::max<qreal>(1, width) : 1e6);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return y;
    };
    const qreal height = layOut(text);
    // Most lines fit: the text is shaped once, and again only when it is cut.
    if (width < 0 || wrap || layout.lineCount() == 0 || layout.lineAt(0).naturalTextWidth() <= width)
        return height;
    return layOut(QFontMetricsF(font).elidedText(text, Qt::ElideRight, width));
}

qreal naturalWidth(const QTextLayout &layout)
{
    return layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
}

enum class LabelFont { Kind, Date, Pill };

// `text` laid out on one line in `font`, shaped once for every row that shows it.
std::shared_ptr<const RowLabel> label(const QString &text, LabelFont font)
{
    static QHash<std::pair<int, QString>, std::shared_ptr<const RowLabel>> labels;
    const std::pair key(int(font), text);
    if (auto found = labels.constFind(key); found != labels.cend())
        return *found;
    if (labels.size() >= 512)
        labels.clear();  // a row keeps the labels it holds
    auto made = std::make_shared<RowLabel>();
    const QFont fonts[] = {fontOf(8, QFont::Bold), fontOf(10), fontOf(10, QFont::Bold, 0.5)};
    made->height = layOutText(made->layout, text, fonts[int(font)]);
    made->width = naturalWidth(made->layout);
    return *labels.insert(key, std::move(made));
}

qreal ratioOf(const QQuickItem *item)
{
    return item->window() ? item->window()->effectiveDevicePixelRatio() : 1;
}

// `top` laid over `bottom`, both see-through, as one colour: one fill of it
// looks as the two fills would, for half the painting.
QColor over(const QColor &top, const QColor &bottom)
{
    const float a = top.alphaF() + bottom.alphaF() * (1 - top.alphaF());
    if (a <= 0)
        return Qt::transparent;
    const auto mix = [&](float t, float b) {
        return (t * top.alphaF() + b * bottom.alphaF() * (1 - top.alphaF())) / a;
    };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()), a);
}

// A picture drawn once per look and kept: a screenful of rows shows the same
// few pills and tiles.
const QImage &keptPicture(const QString &key, QSizeF size, qreal ratio, const std::function<void(QPainter &)> &paint)
{
    static QHash<QString, QImage> pictures;
    auto found = pictures.constFind(key);
    if (found == pictures.cend()) {
        if (pictures.size() >= 256)
            pictures.clear();  // a row keeps the pictures it holds
        QImage image(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter);
        painter.end();
        found = pictures.insert(key, image);
    }
    return *found;
}

// A capsule of the kit's pill look: the tone's wash over the glass, the text in the tone.
QImage pillPicture(const QString &text, const QString &tone, qreal ratio)
{
    const bool dark = Palette::instance()->dark();
    const std::shared_ptr<const RowLabel> shaped = label(text, LabelFont::Pill);
    const QSizeF size(std::ceil(shaped->width) + 16, std::ceil(shaped->height) + 6);
    const QString key = QStringLiteral("pill|%1|%2|%3|%4").arg(text, tone).arg(dark).arg(ratio);
    return keptPicture(key, size, ratio, [&](QPainter &painter) {
        const QColor glass = dark ? QColor::fromRgbF(1, 1, 1, 0.06f) : QColor::fromRgbF(1, 1, 1, 0.5f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(over(Palette::toneWash(tone, dark), glass));
        painter.drawRoundedRect(QRectF(QPointF(0, 0), size), size.height() / 2, size.height() / 2);
        painter.setPen(Palette::toneColour(tone, dark));
        shaped->layout.draw(&painter, QPointF(8, 3));
    });
}

// The kind tile: the kind in white on the source's colour.
QImage tilePicture(const QString &kind, VaultDocument::Source source, qreal ratio)
{
    const QSizeF size(32, 36);
    const QString key = QStringLiteral("tile|%1|%2|%3").arg(kind).arg(int(source)).arg(ratio);
    return keptPicture(key, size, ratio, [&](QPainter &painter) {
        const std::shared_ptr<const RowLabel> shaped = label(kind, LabelFont::Kind);
        painter.setPen(Qt::NoPen);
        painter.setBrush(source == VaultDocument::Source::artifact ? Palette::highlight() : Palette::accent());
        painter.drawRoundedRect(QRectF(QPointF(0, 0), size), 6, 6);
        painter.setPen(Qt::white);
        const QRectF bounds = shaped->layout.boundingRect();
        shaped->layout.draw(
            &painter, QPointF(size.width() / 2, size.height() / 2) - QPointF(shaped->width / 2, bounds.height() / 2));
    });
}

}  // namespace

// ---- DocumentRowButton ------------------------------------------------------

DocumentRowButton::DocumentRowButton(VaultScreen::RowAction action, DocumentRowItem *row)
    : ClickablePaintedItem(row), m_action(action), m_row(row)
{
    setSize(QSizeF(kButton, kButton));
    // Drawn by the row: a screenful of rows makes no picture per button.
    setFlag(ItemHasContents, false);
    connect(this, &ClickablePaintedItem::hoveredChanged, this, &DocumentRowButton::showTip);
    connect(this, &ClickablePaintedItem::hoveredChanged, row, [row] { row->update(); });
    setAcceptedMouseButtons(Qt::LeftButton);
    setActiveFocusOnTab(true);
    setCursor(Qt::PointingHandCursor);
    m_accessible = accessibleOf(this);
    if (m_accessible) {
        connect(m_accessible, SIGNAL(pressAction()), this, SLOT(act()));
        m_accessible->setProperty("role", int(QAccessible::Button));
        m_accessible->setProperty("focusable", true);
    }
}

void DocumentRowButton::setHelp(const QString &help)
{
    if (m_help == help)
        return;
    m_help = help;
    if (m_accessible)
        m_accessible->setProperty("name", help);
    if (hovered() && m_row->screen())
        m_row->screen()->setTip(this, help);
}

void DocumentRowButton::act()
{
    m_row->act(m_action);
}

void DocumentRowButton::showTip()
{
    if (VaultScreen *screen = m_row->screen()) {
        if (hovered())
            screen->setTip(this, m_help);
        else
            screen->clearTip(this);
    }
}

void DocumentRowButton::clicked(Qt::MouseButton)
{
    act();
}

void DocumentRowButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            event->accept();
            act();
            return;
        default:
            event->ignore();
    }
}

void DocumentRowButton::itemChange(ItemChange change, const ItemChangeData &value)
{
    ClickablePaintedItem::itemChange(change, value);
    if (change == ItemActiveFocusHasChanged || change == ItemEnabledHasChanged)
        m_row->update();
}

void DocumentRowButton::paintOn(QPainter *painter) const
{
    static const char *const names[] = {"eye", "arrow.down.to.line", "trash"};
    const bool lit = hovered() || hasActiveFocus();
    const bool dark = Palette::instance()->dark();
    painter->save();
    painter->translate(position());
    if (!isEnabled())
        painter->setOpacity(0.35);
    if (lit) {
        // The keyboard's focus also rings the square, so it shows on the dark palette too.
        painter->setPen(hasActiveFocus() ? QPen(Palette::accent(), 1.5) : QPen(Qt::NoPen));
        painter->setBrush(Palette::withAlpha(Palette::accent(), 0.1));
        painter->drawRoundedRect(QRectF(0.75, 0.75, width() - 1.5, height() - 1.5), 6, 6);
    }
    const QColor ink = lit ? Palette::accent() : Palette::textSecondary(dark);
    painter->drawImage(QPointF((width() - 12) / 2, (height() - 12) / 2),
                       paintedIcon(QString::fromLatin1(names[int(m_action)]), ink, 12, 2, ratioOf(this)));
    painter->restore();
}

// ---- DocumentRowItem --------------------------------------------------------

DocumentRowItem::DocumentRowItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAcceptHoverEvents(true);
    setImplicitHeight(56);
    connect(Palette::instance(), &Palette::darkChanged, this, &DocumentRowItem::layOut);
}

void DocumentRowItem::setIndex(int index)
{
    if (m_index == index)
        return;
    m_index = index;
    Q_EMIT indexChanged();
    load();
}

void DocumentRowItem::setScreen(VaultScreen *screen)
{
    if (m_screen == screen)
        return;
    disconnect(m_rowsConnection);
    m_screen = screen;
    if (screen)
        m_rowsConnection =
            connect(screen->rows(), &QAbstractItemModel::dataChanged, this, &DocumentRowItem::rowsChanged);
    Q_EMIT screenChanged();
    load();
}

void DocumentRowItem::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    m_accessible = accessibleOf(this);
    if (m_accessible)
        m_accessible->setProperty("role", int(QAccessible::ListItem));
    using A = VaultScreen::RowAction;
    const A actions[] = {A::Preview, A::Download, A::Delete};
    for (int i = 0; i < 3; ++i)
        m_buttons[i] = new DocumentRowButton(actions[i], this);
    m_loaded = false;
    load();
}

QSGNode *DocumentRowItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *data)
{
    if (QSGNode *node = directPaintNode(this, old))
        return node;
    return QQuickPaintedItem::updatePaintNode(old, data);
}

void DocumentRowItem::rowsChanged(const QModelIndex &top, const QModelIndex &bottom)
{
    if (m_index >= top.row() && m_index <= bottom.row())
        load();
}

QString DocumentRowItem::accessibleDescription(const VaultDocument &document)
{
    QStringList parts{VaultScreen::kindLabel(document.mimeType, document.fileName),
                      VaultScreen::dateText(document.createdAt), VaultScreen::statusPill(document.status).text,
                      VaultScreen::sourcePill(document.sourceText()).text};
    parts.removeAll(QString());
    QString text = parts.join(QStringLiteral(", "));
    const QString reason = VaultStore::downloadOnlyReason(document);
    return reason.isEmpty() ? text : text + QStringLiteral(". ") + reason;
}

void DocumentRowItem::load()
{
    if (!isComponentComplete() || !m_screen)
        return;
    const VaultDocument *document = m_screen->rows()->documentAt(m_index);
    if (!document || (m_loaded && *document == m_document))
        return;
    const bool idChanged = !m_loaded || document->id != m_document.id;
    m_document = *document;
    m_loaded = true;
    m_kind = VaultScreen::kindLabel(m_document.mimeType, m_document.fileName);
    m_date = VaultScreen::dateText(m_document.createdAt);
    m_status = VaultScreen::statusPill(m_document.status);
    m_source = VaultScreen::sourcePill(m_document.sourceText());
    m_reason = VaultStore::downloadOnlyReason(m_document);

    const QString prefix = QStringLiteral("vault.doc.") + m_document.id;
    if (idChanged) {
        setObjectName(prefix);
        const char *const suffixes[] = {".preview", ".download", ".delete"};
        for (int i = 0; i < 3; ++i)
            m_buttons[i]->setObjectName(prefix + QLatin1String(suffixes[i]));
    }
    const QString quoted = QStringLiteral("\u201C") + m_document.title + QStringLiteral("\u201D");
    m_buttons[0]->setHelp(tr("Preview %1").arg(quoted));
    m_buttons[1]->setHelp(tr("Download %1").arg(quoted));
    m_buttons[2]->setHelp(tr("Delete %1").arg(quoted));
    m_buttons[0]->setEnabled(m_reason.isEmpty());
    if (m_accessible) {
        m_accessible->setProperty("name", m_document.title);
        m_accessible->setProperty("description", accessibleDescription(m_document));
    }
    Q_EMIT rowChanged();
    layOut();
}

void DocumentRowItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    // The pills and the tile, drawn again for a screen of another pixel ratio.
    if ((change == ItemDevicePixelRatioHasChanged || (change == ItemSceneChange && value.window)) &&
        ratioOf(this) != m_pictureRatio)
        layOut();
}

void DocumentRowItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        layOut();
}

// Places what the row shows in its width, as the card's layout would: the
// tile, then the texts taking what is left, then the pills and the buttons,
// each centred on the tallest of them; the row is as tall as that plus its insets.
void DocumentRowItem::layOut()
{
    // A row made before its list has a width is laid out once it has one.
    if (!m_loaded || width() <= 0)
        return;
    const qreal w = width();
    const qreal ratio = m_pictureRatio = ratioOf(this);
    m_tilePicture = tilePicture(m_kind, m_document.source, ratio);
    m_sourcePicture = pillPicture(m_source.text, m_source.tone, ratio);
    m_statusPicture = m_status.text.isEmpty() ? QImage() : pillPicture(m_status.text, m_status.tone, ratio);
    const qreal pillHeight = m_sourcePicture.deviceIndependentSize().height();
    const qreal pills = m_sourcePicture.deviceIndependentSize().width() +
                        (m_statusPicture.isNull() ? 0 : m_statusPicture.deviceIndependentSize().width() + 6);
    const qreal textX = kPad + 32 + kGap;
    const qreal textWidth = std::max<qreal>(0, w - 2 * kPad - 32 - 3 * kGap - pills - kButtons);
    m_pillsX = textX + textWidth + kGap;

    const qreal titleHeight = layOutText(m_title, m_document.title, fontOf(13, QFont::DemiBold), textWidth);
    m_dateText = label(m_date, LabelFont::Date);
    const qreal dateHeight = std::max<qreal>(9, m_dateText->height);
    qreal column = titleHeight + 2 + dateHeight;
    m_noteTop = column + 2;
    if (!m_reason.isEmpty())
        column += 2 + layOutText(m_note, m_reason, fontOf(10), textWidth, true);
    else
        m_note.clearLayout();

    m_contentHeight = std::max({qreal(36), column, pillHeight, kButton});
    m_columnTop = kTop + (m_contentHeight - column) / 2;
    qreal x = w - kPad - kButtons;
    for (DocumentRowButton *button : m_buttons) {
        button->setPosition(QPointF(x, kTop + (m_contentHeight - kButton) / 2));
        x += kButton + kButtonGap;
    }
    setImplicitHeight(m_contentHeight + 2 * kTop);
    setHeight(implicitHeight());
    update();
}

void DocumentRowItem::hoverEnterEvent(QHoverEvent *event)
{
    m_hovered = true;
    update();
    event->ignore();
}

void DocumentRowItem::hoverLeaveEvent(QHoverEvent *event)
{
    m_hovered = false;
    update();
    event->ignore();
}

void DocumentRowItem::act(VaultScreen::RowAction action)
{
    if (m_screen && m_loaded)
        m_screen->act(action, m_document);
}

void DocumentRowItem::paint(QPainter *painter)
{
    if (!m_loaded || !m_dateText)
        return;  // not laid out yet
    const bool dark = Palette::instance()->dark();
    const qreal w = width();
    const qreal h = height();
    painter->setRenderHint(QPainter::Antialiasing);

    const qreal ratio = ratioOf(this);
    paintCard(painter, QRectF(0, 0, w, h), 12, Palette::controlBackground(dark), Palette::separator(dark), ratio);
    // The faint accent over the card while the pointer is on the row.
    if (m_hovered) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Palette::withAlpha(Palette::accent(), 0.04));
        painter->drawRoundedRect(QRectF(0, 0, w, h), 12, 12);
    }

    // The kind tile.
    painter->drawImage(QPointF(kPad, kTop + (m_contentHeight - 36) / 2), m_tilePicture);

    // The title, the date and the note.
    const qreal x = kPad + 32 + kGap;
    painter->setPen(Palette::textPrimary(dark));
    m_title.draw(painter, QPointF(x, m_columnTop));
    const qreal dateTop = m_columnTop + m_title.boundingRect().height() + 2;
    const qreal dateBounds = m_dateText->layout.boundingRect().height();
    const qreal dateHeight = std::max<qreal>(9, dateBounds);
    const QColor tertiary = Palette::textTertiary(dark);
    painter->drawImage(QPointF(x, dateTop + (dateHeight - 9) / 2),
                       paintedIcon(QStringLiteral("calendar"), tertiary, 9, 2, ratio));
    painter->setPen(tertiary);
    m_dateText->layout.draw(painter, QPointF(x + 13, dateTop + (dateHeight - dateBounds) / 2));
    if (!m_reason.isEmpty()) {
        painter->setPen(Palette::textSecondary(dark));
        m_note.draw(painter, QPointF(x, m_columnTop + m_noteTop));
    }

    // The pills.
    qreal pillX = m_pillsX;
    for (const QImage &pill : {m_statusPicture, m_sourcePicture}) {
        if (pill.isNull())
            continue;
        const QSizeF size = pill.deviceIndependentSize();
        painter->drawImage(QPointF(pillX, kTop + (m_contentHeight - size.height()) / 2), pill);
        pillX += size.width() + 6;
    }

    for (const DocumentRowButton *button : m_buttons)
        button->paintOn(painter);
}
