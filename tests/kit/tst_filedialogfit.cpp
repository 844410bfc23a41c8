// The kit's save dialog on Qt Quick's own file dialog, fitted by FileDialogFit
// and driven as a person would: the app's colours and names for the screen
// reader, Return and Escape, the focus on the name at opening, the question
// before a file is replaced, the name kept across folders, typed paths, the
// file type and the name's extension agreeing at every opening, the file list
// by keyboard with its focused row in view and seen. And each private name of
// Qt's dialog the fit finds its parts by, found in a live dialog, so that a Qt
// that renames one fails here with that name.

#include "contrast.h"
#include "filedialogfit.h"
#include "kit.h"
#include "palette.h"
#include "qmlharness.h"
#include "savedialogdriver.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using savedialog::button;
using savedialog::downloadsFolder;
using savedialog::downloadsHolding;
using savedialog::fileBytes;
using savedialog::fileRow;
using savedialog::fileTypeBox;

namespace {

// The kit's save dialog with the file types of a conversation's export, as a
// screen that saves a file has it.
const QByteArray kSaver = R"qml(
import Corvanta.Kit
import QtQuick
Item {
    KitSaveDialog {
        objectName: "saver"
        dialogName: "save"
        title: "Export Conversation"
        acceptLabel: "Export"
        nameFilters: ["PDF document (*.pdf)", "OpenDocument Text (*.odt)", "Markdown (*.md)", "Web page (*.html)"]
    }
}
)qml";

const QString kSuggested = QStringLiteral("Anticipatory bail research.pdf");

QQuickItem *replaceQuestion(QmlHarness &harness, const QString &name)
{
    return savedialog::replaceQuestion(harness, QStringLiteral("save"), name);
}

// The path of the first answer `chosen` (a spy on KitSaveDialog's `chosen`)
// has had, once it has one; empty when none came.
QString chosenPath(QSignalSpy &chosen)
{
    return QTest::qWaitFor([&] { return !chosen.isEmpty(); }) ? chosen.first().value(0).toString() : QString();
}

// The row of the file list that has the focus, if one has.
QQuickItem *focusedRow(QmlHarness &harness)
{
    QQuickItem *list = findItem(harness.window()->contentItem(), QStringLiteral("fileDialogListView"));
    for (QQuickItem *item = harness.window()->activeFocusItem(); item && item != list; item = item->parentItem())
        if (item->inherits("QQuickFileDialogDelegate"))
            return item;
    return nullptr;
}

// How the current row of a list stands out from the row below it, as drawn
// in `shot`: the contrast of the row's lower edge (its last 2 px) against the
// neighbour's ground (the 6 px under it). The ends of the row (a frame, a
// scroll bar) are left out.
double rowEdgeContrast(const QImage &shot, const QQuickItem *row)
{
    const QRectF box = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
    return shownContrast(shot, QRectF(box.left() + 4, box.bottom() - 2, box.width() - 28, 8));
}

}  // namespace

class FileDialogFitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;

    // The kit's save dialog (kSaver) loaded in `harness`.
    static bool load(QmlHarness &harness)
    {
        installKit(harness.engine());
        const bool loaded = harness.loadSource(kSaver);
        if (!loaded)
            qWarning().noquote() << harness.errors();
        return loaded;
    }

    static QObject *saver(QmlHarness &harness) { return harness.find(QStringLiteral("saver")); }

    // Asks, as a screen that saves does, to save `name` in Downloads: the
    // dialog once it shows (savedialog::shown), null when a step failed.
    static QObject *ask(QmlHarness &harness, QQuickItem *&field, const QString &name = kSuggested)
    {
        const QDir downloads = downloadsFolder();
        QObject *dialog = saver(harness);
        if (!dialog ||
            !QMetaObject::invokeMethod(dialog, "ask", Q_ARG(QUrl, QUrl::fromLocalFile(downloads.filePath(name))),
                                       Q_ARG(QUrl, QUrl::fromLocalFile(downloads.path()))))
            return nullptr;
        return savedialog::shown(harness, field);
    }

    // The dialog asked over the Downloads folder holding `files`
    // (downloadsHolding), loaded in `harness`; null when a step failed.
    static QObject *askOver(QmlHarness &harness, const QList<std::pair<QString, QByteArray>> &files, QQuickItem *&field)
    {
        return downloadsHolding(files).exists() && load(harness) ? ask(harness, field) : nullptr;
    }

    // Tab from the name field to the file-type box.
    static bool tabToTheFileTypeBox(QmlHarness &harness, QQuickItem *field, QQuickItem *box)
    {
        if (box->hasActiveFocus())
            return true;
        harness.click(field);
        if (!QTest::qWaitFor([field] { return field->hasActiveFocus(); }))
            return false;
        harness.tabWalk(1);
        return box->hasActiveFocus();
    }

private Q_SLOTS:
    void init()
    {
        testenv::resetConfig();
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        QVERIFY(testenv::isolated());
    }

    void cleanup()
    {
        folder.reset();
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    // Qt's own dialog has every part FileDialogFit finds by a name of Qt's
    // private classes and objects: each class, object name, property, signal
    // and method, found in a live save dialog on the part the fit takes it
    // from. A Qt that renames one fails here, with that name.
    void qtPrivateNamesAreFound_data()
    {
        QTest::addColumn<QString>("owner");  // the part it is found on: a class or object name, or "window"
        QTest::addColumn<QString>("kind");   // "class", "object", "property", "signal" or "method"
        QTest::addColumn<QString>("name");
        const auto row = [](const char *owner, const char *kind, const char *name) {
            QTest::addRow("%s %s on %s", kind, name, owner) << owner << kind << name;
        };
        row("window", "class", "QQuickFileDialogImpl");
        row("QQuickFileDialogImpl", "class", "QQuickComboBox");
        row("QQuickFileDialogImpl", "class", "QQuickFolderBreadcrumbBar");
        row("QQuickFileDialogImpl", "class", "QQuickDialogButtonBox");
        row("QQuickDialogButtonBox", "class", "QQuickAbstractButton");
        row("QQuickDialogButtonBox", "class", "QQuickDialogButtonBoxAttached");
        row("QQuickFileDialogImpl", "class", "QQuickFileDialogDelegate");
        row("QQuickFileDialogImpl", "object", "fileNameTextField");
        row("QQuickFileDialogImpl", "object", "fileDialogListView");
        for (const char *property : {"contentItem", "palette", "title", "visible", "currentFolder", "selectedFile"})
            row("QQuickFileDialogImpl", "property", property);
        row("QQuickFileDialogImpl", "signal", "filterSelected(QString)");
        row("QQuickFileDialogImpl", "method", "selectNameFilter(QString)");
        row("QQuickFileDialogImpl", "method", "accept()");
        row("QQuickFolderBreadcrumbBar", "property", "upButton");
        row("QQuickFolderBreadcrumbBar", "property", "background");
        row("QQuickDialogButtonBoxAttached", "property", "buttonRole");
        row("QQuickFileDialogDelegate", "property", "fileIsDir");
        row("QQuickFileDialogDelegate", "property", "fileName");
        for (const char *property : {"currentIndex", "count", "currentItem", "highlight"})
            row("fileDialogListView", "property", property);
        row("fileNameTextField", "property", "text");
        row("fileNameTextField", "property", "selectedTextColor");
        row("fileNameTextField", "signal", "textEdited()");
        row("fileNameTextField", "method", "selectAll()");
        row("QQuickComboBox", "property", "popup");
        row("QQuickComboBox", "property", "currentIndex");
    }
    void qtPrivateNamesAreFound()
    {
        QFETCH(QString, owner);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QmlHarness harness;
        QQuickItem *field = nullptr;
        QVERIFY(askOver(harness, {{"Bail order.pdf", "%PDF-1.4 order"}}, field));
        QVERIFY(fileRow(harness, QStringLiteral("Bail order.pdf")));
        // The dialog's popup by what it shows, not by its class: a child of
        // the window with the dialog's title.
        QObject *popup = nullptr;
        for (QObject *child : harness.window()->children())
            if (child->property("title").toString() == u"Export Conversation" && child->property("visible").toBool())
                popup = child;
        QVERIFY(popup);
        // Every object below `part`: its items and the objects they hold
        // (attached objects are QObject children).
        const auto below = [](QObject *part) {
            QList<QObject *> found;
            auto *content = qvariant_cast<QQuickItem *>(part->property("contentItem"));
            QList<QQuickItem *> items;
            if (content && part->inherits("QQuickPopup"))
                items << content->parentItem();
            else if (auto *item = qobject_cast<QQuickItem *>(part))
                items << item;
            for (QObject *child : part->children())
                found << child;
            while (!items.isEmpty()) {
                QQuickItem *item = items.takeFirst();
                found << item;
                found += item->children();
                items += item->childItems();
            }
            return found;
        };
        const auto named = [](QObject *object, const QString &what) {
            return object->inherits(what.toLatin1().constData()) || object->objectName() == what;
        };
        QObject *part = nullptr;
        if (owner == u"window")
            part = harness.window();
        else if (named(popup, owner))
            part = popup;
        else
            for (QObject *object : below(popup))
                if (!part && named(object, owner))
                    part = object;
        QVERIFY2(part,
                 qPrintable(
                     QStringLiteral("Qt's file dialog has no %1, which FileDialogFit finds by that name").arg(owner)));

        const QByteArray latin = name.toLatin1();
        const QMetaObject *meta = part->metaObject();
        bool found = false;
        if (kind == u"class" || kind == u"object") {
            const QList<QObject *> objects = owner == u"window" ? part->children() : below(part);
            found = std::any_of(objects.begin(), objects.end(), [&](QObject *object) {
                return kind == u"class" ? object->inherits(latin.constData()) : object->objectName() == name;
            });
        } else if (kind == u"property") {
            found = meta->indexOfProperty(latin.constData()) >= 0;
        } else {
            const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(latin.constData()).constData());
            found = index >= 0 && (meta->method(index).methodType() == QMetaMethod::Signal) == (kind == u"signal");
        }
        QVERIFY2(found, qPrintable(QStringLiteral("Qt's file dialog has no %1 %2 on its %3 (%4), which FileDialogFit "
                                                  "relies on")
                                       .arg(kind, name, owner, QString::fromLatin1(meta->className()))));
    }

    // It takes the app's colours in either appearance.
    void saveDialogTakesTheAppsColours_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void saveDialogTakesTheAppsColours()
    {
        QFETCH(QString, appearance);
        const bool dark = appearance == u"dark";
        Palette::instance()->setAppearance(appearance);
        QmlHarness harness;
        QQuickItem *field = nullptr;
        QObject *popup = askOver(harness, {}, field);
        QVERIFY(popup);
        QCOMPARE(field->property("text").toString(), kSuggested);

        // The dialog's palette is the app's, for its appearance: its window
        // the sheets' surface, its fields the text views' ground, its text the
        // primary text as it shows on the surface, the accent for its
        // highlight and the accent's text colour for links.
        auto *palette = qvariant_cast<QObject *>(popup->property("palette"));
        QVERIFY(palette);
        const auto role = [palette](const char *name, const char *group = nullptr) {
            QObject *from = group ? qvariant_cast<QObject *>(palette->property(group)) : palette;
            return from ? from->property(name).value<QColor>().rgba() : QRgb(0);
        };
        const QColor window = Palette::surface(dark);
        const QColor base = Palette::textBackground(dark);
        const QColor text = contrast::over(Palette::textPrimary(dark), window);
        const QList<std::pair<const char *, QColor>> exact{
            {"window", window},
            {"base", base},
            {"windowText", text},
            {"text", text},
            {"buttonText", text},
            {"toolTipText", text},
            {"highlightedText", text},
            {"placeholderText", contrast::over(Palette::textTertiary(dark), base)},
            {"highlight", Palette::accent()},
            {"link", Palette::toneText(Palette::accent(), dark)},
            {"linkVisited", Palette::toneText(Palette::accent(), dark)},
            {"toolTipBase", Palette::controlBackground(dark)},
            {"brightText", QColor(Qt::white)},
            {"shadow", QColor(Qt::black)}};
        for (const auto &[name, colour] : exact)
            for (const char *group : {static_cast<const char *>(nullptr), "active", "inactive"})
                QVERIFY2(role(name, group) == colour.rgba(),
                         qPrintable(QStringLiteral("%1 (%2): %3 for %4")
                                        .arg(QLatin1String(name), QLatin1String(group ? group : "all"),
                                             QColor::fromRgba(role(name, group)).name(), colour.name())));
        // Its text reads on every shade Qt's dialog draws its header, footer,
        // buttons and rows in, the header's a step off the window towards
        // white; the lines between parts (mid, dark) are seen on the
        // window. Disabled text is dimmer than text, and still seen.
        for (const char *ground : {"light", "midlight", "button", "alternateBase", "base", "window", "toolTipBase"}) {
            const double ratio = contrast::ratio(text, QColor::fromRgba(role(ground)));
            QVERIFY2(ratio >= 4.5,
                     qPrintable(QStringLiteral("text on %1: %2:1").arg(QLatin1String(ground)).arg(ratio)));
        }
        QVERIFY(QColor::fromRgba(role("light")).lightness() > window.lightness());
        for (const char *line : {"mid", "dark"})
            QVERIFY2(contrast::ratio(QColor::fromRgba(role(line)), window) >= 1.5, line);
        const QColor disabledText = QColor::fromRgba(role("text", "disabled"));
        QVERIFY(contrast::ratio(disabledText, window) < contrast::ratio(text, window));
        QVERIFY2(contrast::ratio(disabledText, window) >= 2.0, qPrintable(disabledText.name()));
        // What the eye sees: the dialog's body is dark in the dark appearance
        // and light in the light one, and the field's text (in the footer,
        // which Qt does not hand the palette down to) reads against its base.
        const QImage shot(harness.screenshot(QStringLiteral("kit-saveDialog-") + appearance));
        QVERIFY(!shot.isNull());
        const QPointF body = field->mapToScene(QPointF(-12, -field->height()));
        const QColor bodyColour = shot.pixelColor(body.toPoint());
        QVERIFY2(dark ? bodyColour.lightness() < 90 : bodyColour.lightness() > 180, qPrintable(bodyColour.name()));
        const QColor fieldText = field->property("color").value<QColor>();
        const QColor fieldBase = base;
        QVERIFY2(std::abs(fieldText.lightness() - fieldBase.lightness()) > 150, qPrintable(fieldText.name()));
        // The screen reader hears what each part is; Tab from the file list
        // reaches the name field first.
        const auto spoken = [](QQuickItem *item) {
            return QQmlProperty(item, QStringLiteral("Accessible.name"), qmlContext(item)).read().toString();
        };
        QCOMPARE(spoken(field), QStringLiteral("File name"));
        QQuickItem *list = findItem(harness.window()->contentItem(), QStringLiteral("fileDialogListView"));
        QVERIFY(list);
        QCOMPARE(spoken(list), QStringLiteral("Files"));
        QStringList names;
        QList<QQuickItem *> below{list->parentItem()->parentItem()};
        while (!below.isEmpty()) {
            QQuickItem *item = below.takeFirst();
            below += item->childItems();
            if (item->inherits("QQuickComboBox") || item->inherits("QQuickToolButton"))
                names << spoken(item);
        }
        QVERIFY2(names.contains(QStringLiteral("File type")), qPrintable(names.join(u',')));
        QVERIFY2(names.contains(QStringLiteral("Parent folder")), qPrintable(names.join(u',')));
        // The focus starts in the name field; back from it and forth again, Tab
        // reaches it once more.
        QTRY_VERIFY(field->hasActiveFocus());
        harness.tabWalk(1, true);
        QVERIFY(!field->hasActiveFocus());
        QCOMPARE(harness.tabWalk(1).value(0).section(u'|', 0, 0).trimmed(), QStringLiteral("fileNameTextField"));
        QMetaObject::invokeMethod(popup, "reject");
        QTRY_VERIFY(!popup->property("visible").toBool());
    }

    // A name typed over the suggested one is saved with Return or the keypad's
    // Enter, as in any save dialog.
    void enterInTheSaveDialogSaves_data()
    {
        QTest::addColumn<int>("enterKey");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void enterInTheSaveDialogSaves()
    {
        QFETCH(int, enterKey);
        const QString typedName = QStringLiteral("bail note %1.md").arg(enterKey);
        QmlHarness harness;
        QQuickItem *field = nullptr;
        QObject *popup = askOver(harness, {}, field);
        QVERIFY(popup);
        QSignalSpy chosen(saver(harness), SIGNAL(chosen(QString, int)));
        harness.click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        harness.key(Qt::Key_A, Qt::ControlModifier);
        harness.type(typedName);
        QCOMPARE(field->property("text").toString(), typedName);
        harness.key(Qt::Key(enterKey));
        QCOMPARE(chosenPath(chosen), downloadsFolder().filePath(typedName));
        QCOMPARE(chosen.first().value(1).toInt(), 2);
        QTRY_VERIFY(!popup->property("visible").toBool());
    }

    // Escape in the save dialog closes it and saves nothing.
    void escapeInTheSaveDialogCancels()
    {
        QmlHarness harness;
        QQuickItem *field = nullptr;
        QObject *popup = askOver(harness, {}, field);
        QVERIFY(popup);
        QSignalSpy chosen(saver(harness), SIGNAL(chosen(QString, int)));
        QSignalSpy cancelled(saver(harness), SIGNAL(cancelled()));
        harness.click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        harness.key(Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
        harness.settle();
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(chosen.count(), 0);
    }

    // Files in the folder do not take the focus from the name field: it
    // starts there with the suggested name selected and keeps it when the list
    // has loaded, so Enter saves under that name and not over the first file.
    void saveDialogOpensOnTheName()
    {
        QmlHarness harness;
        QQuickItem *field = nullptr;
        QObject *popup = askOver(harness, {{"FIR No. 217 of 2024.pdf", "%PDF-1.4 vault copy"}}, field);
        QVERIFY(popup);
        const QDir downloads = downloadsFolder();
        QVERIFY(fileRow(harness, QStringLiteral("FIR No. 217 of 2024.pdf")));
        QVERIFY(harness.settle());
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("selectedText").toString(), kSuggested);

        QSignalSpy chosen(saver(harness), SIGNAL(chosen(QString, int)));
        harness.key(Qt::Key_Return);
        QCOMPARE(chosenPath(chosen), downloads.filePath(kSuggested));
        QCOMPARE(fileBytes(downloads.filePath(QStringLiteral("FIR No. 217 of 2024.pdf"))),
                 QByteArray("%PDF-1.4 vault copy"));
    }

    // Saving to a file that exists asks first, on every way out of the
    // dialog: the Export button, Return in the name field (the name as it
    // stands, or typed without its extension), a file of the list
    // double-clicked or chosen with Return, a file type chosen that makes the
    // name an existing file's, and the folder bar's path field (Ctrl+L) with
    // a file's whole path, a name in the folder shown, or a folder's path
    // (which opens it, the name staying, and Return saves there). Cancel is
    // the default (Return presses it), and Cancel or Escape leaves the file
    // byte for byte and the focus in the name field; Replace saves.
    void replacingAFileAsksFirst_data()
    {
        QTest::addColumn<QString>("choose");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        const auto row = [](const char *choose, const char *answer, bool replaced) {
            QTest::addRow("%s, %s", choose, answer) << choose << answer << replaced;
        };
        row("Return", "Return", false);
        row("Return", "Escape", false);
        row("Return", "Replace", true);
        row("Export button", "Cancel", false);
        row("Export button", "Replace", true);
        row("name typed without extension", "Escape", false);
        row("file double-clicked", "Cancel", false);
        row("file double-clicked", "Replace", true);
        row("file clicked, Return", "Cancel", false);
        row("file clicked, Return", "Replace", true);
        row("file type chosen, Export button", "Cancel", false);
        row("file type chosen, Export button", "Replace", true);
        row("folder bar, the file's path", "Cancel", false);
        row("folder bar, the file's path", "Return", false);
        row("folder bar, the file's path", "Replace", true);
        row("folder bar, the file's name", "Escape", false);
        row("folder bar, the file's name", "Replace", true);
        row("folder bar, its folder's path, Return", "Cancel", false);
        row("folder bar, its folder's path, Return", "Replace", true);
    }
    void replacingAFileAsksFirst()
    {
        QFETCH(QString, choose);
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        const QString name = kSuggested;
        const QString markdown = QFileInfo(name).completeBaseName() + QStringLiteral(".md");
        const QByteArray before = "%PDF-1.4 earlier export";
        QmlHarness harness;
        QQuickItem *field = nullptr;
        QObject *popup = askOver(
            harness, {{name, before}, {markdown, before}, {"Matters/", {}}, {"Matters/" + name, before}}, field);
        QVERIFY(popup);
        const QDir downloads = downloadsFolder();
        // The file asked about, and the folder the dialog shows after.
        QDir folder = downloads;
        QString asked = name;
        if (choose.startsWith(u"file type"))
            asked = markdown;
        if (choose.contains(u"folder's path"))
            folder = QDir(downloads.filePath(QStringLiteral("Matters")));
        const QString existing = folder.filePath(asked);
        QSignalSpy chosen(saver(harness), SIGNAL(chosen(QString, int)));
        QSignalSpy cancelled(saver(harness), SIGNAL(cancelled()));
        QTRY_VERIFY(field->hasActiveFocus());

        const auto typeInFolderBar = [&harness](const QString &text) {
            return savedialog::typeInFolderBar(harness, text);
        };
        if (choose == u"Return") {
            harness.key(Qt::Key_Return);
        } else if (choose == u"Export button") {
            QQuickItem *exportButton = button(harness, QStringLiteral("Export"));
            QVERIFY(exportButton && exportButton->isEnabled());
            harness.click(exportButton);
        } else if (choose == u"name typed without extension") {
            harness.type(QStringLiteral("Anticipatory bail research"));
            harness.key(Qt::Key_Return);
        } else if (choose.startsWith(u"file type")) {
            QQuickItem *box = fileTypeBox(harness);
            QVERIFY(box);
            QVERIFY(tabToTheFileTypeBox(harness, field, box));
            harness.key(Qt::Key_Down);
            harness.key(Qt::Key_Down);
            QTRY_COMPARE(field->property("text").toString(), markdown);
            harness.click(button(harness, QStringLiteral("Export")));
        } else if (choose == u"folder bar, the file's path") {
            QVERIFY(typeInFolderBar(existing));
        } else if (choose == u"folder bar, the file's name") {
            QVERIFY(typeInFolderBar(name));
        } else if (choose.startsWith(u"folder bar, its folder's path")) {
            QVERIFY(typeInFolderBar(folder.path()));
            QTRY_COMPARE(FileDialogFit::pathOf(popup->property("currentFolder").toUrl()), folder.path());
            QTRY_VERIFY(field->hasActiveFocus());
            QCOMPARE(field->property("text").toString(), name);
            harness.key(Qt::Key_Return);
        } else {
            QQuickItem *row = fileRow(harness, name);
            QVERIFY(row);
            const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
            if (choose == u"file double-clicked") {
                QTest::mouseDClick(harness.window(), Qt::LeftButton, {}, centre);
            } else {
                harness.click(row);
                QTRY_VERIFY(row->hasActiveFocus());
                harness.key(Qt::Key_Return);
            }
        }
        QQuickItem *title = replaceQuestion(harness, asked);
        QVERIFY(title);
        QVERIFY(popup->property("visible").toBool());
        QCOMPARE(chosen.count(), 0);
        QQuickItem *cancel = findItem(harness.window()->contentItem(), "save.replace.cancel");
        QVERIFY(cancel);
        QTRY_VERIFY(cancel->hasActiveFocus());
        if (choose == u"Return" && answer == u"Return")
            QVERIFY(!harness.screenshot(QStringLiteral("kit-saveDialog-replace-question")).isEmpty());

        if (answer == u"Return")
            harness.key(Qt::Key_Return);
        else if (answer == u"Escape")
            harness.key(Qt::Key_Escape);
        else
            harness.click(findItem(harness.window()->contentItem(), "save.replace." + answer.toLower()));
        QTRY_VERIFY(!title->isVisible());
        if (replaced) {
            QCOMPARE(chosenPath(chosen), existing);
            QTRY_VERIFY(!popup->property("visible").toBool());
            QCOMPARE(chosen.count(), 1);
            return;
        }
        // The dialog is still open, on the name, and nothing was chosen.
        QVERIFY(popup->property("visible").toBool());
        QTRY_VERIFY(field->hasActiveFocus());
        QVERIFY(harness.settle());
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(cancelled.count(), 0);
        QCOMPARE(fileBytes(existing), before);
        // Another name saves beside it.
        harness.key(Qt::Key_A, Qt::ControlModifier);
        harness.type(QStringLiteral("second.md"));
        harness.key(Qt::Key_Return);
        QCOMPARE(chosenPath(chosen), folder.filePath(QStringLiteral("second.md")));
        QCOMPARE(chosen.count(), 1);
        for (const QString &file : {name, markdown, "Matters/" + name})
            QCOMPARE(fileBytes(downloads.filePath(file)), before);
    }

    // The name stays when the dialog goes into another folder, and the Export
    // button saves a name typed there.
    void folderChangeKeepsTheName()
    {
        QmlHarness harness;
        QQuickItem *field = nullptr;
        QObject *popup = askOver(harness, {{"Matters/", {}}}, field);
        QVERIFY(popup);
        const QDir downloads = downloadsFolder();
        QQuickItem *row = fileRow(harness, QStringLiteral("Matters"));
        QVERIFY(row);
        QTest::mouseDClick(harness.window(), Qt::LeftButton, {},
                           row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        QTRY_COMPARE(popup->property("currentFolder").toUrl().toLocalFile(),
                     downloads.filePath(QStringLiteral("Matters")));
        QVERIFY(harness.settle());
        QCOMPARE(field->property("text").toString(), kSuggested);
        QQuickItem *exportButton = button(harness, QStringLiteral("Export"));
        QVERIFY(exportButton);
        QVERIFY(exportButton->isEnabled());

        harness.click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        harness.key(Qt::Key_A, Qt::ControlModifier);
        harness.key(Qt::Key_Delete);
        QTRY_VERIFY(!exportButton->isEnabled());
        harness.type(QStringLiteral("brief"));
        QTRY_VERIFY(exportButton->isEnabled());
        QSignalSpy chosen(saver(harness), SIGNAL(chosen(QString, int)));
        harness.click(exportButton);
        QCOMPARE(chosenPath(chosen), downloads.filePath(QStringLiteral("Matters/brief.pdf")));
    }

    // A path typed into the name field: an absolute one is used as it
    // stands, any other is taken in the folder shown.
    void typedPathIsSavedTo_data()
    {
        QTest::addColumn<QString>("typed");     // "<tmp>" is a temporary folder
        QTest::addColumn<QString>("expected");  // "<downloads>" is the folder shown
        QTest::newRow("absolute") << "<tmp>/x.pdf"
                                  << "<tmp>/x.pdf";
        QTest::newRow("absolute, no extension") << "<tmp>/notes"
                                                << "<tmp>/notes.pdf";
        QTest::newRow("absolute, another type") << "<tmp>/notes.md"
                                                << "<tmp>/notes.md";
        QTest::newRow("into a folder") << "Matters/brief.odt"
                                       << "<downloads>/Matters/brief.odt";
    }
    void typedPathIsSavedTo()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const QDir downloads = downloadsHolding({{"Matters/", {}}});
        QVERIFY(downloads.exists());
        typed.replace(QStringLiteral("<tmp>"), folder->path());
        expected.replace(QStringLiteral("<tmp>"), folder->path())
            .replace(QStringLiteral("<downloads>"), downloads.path());
        QmlHarness harness;
        QVERIFY(load(harness));
        QQuickItem *field = nullptr;
        QVERIFY(ask(harness, field));
        QSignalSpy chosen(saver(harness), SIGNAL(chosen(QString, int)));
        harness.type(typed);
        harness.key(Qt::Key_Return);
        QCOMPARE(chosenPath(chosen), expected);
    }

    // The file type and the name's extension agree: a type chosen by keyboard
    // puts its extension on the name, a name typed with a type's extension
    // chooses that type, and the answer is a file of that type.
    void theFileTypeAndTheNameAgree_data()
    {
        QTest::addColumn<QStringList>("steps");  // "Down" on the file-type box, or "type <name>" over the name
        QTest::addColumn<QString>("name");       // the name field after the steps
        QTest::addColumn<int>("type");           // the file type shown, and answered
        QTest::newRow("the next type") << QStringList{"Down"} << "Anticipatory bail research.odt" << 1;
        QTest::newRow("two types on") << QStringList{"Down", "Down"} << "Anticipatory bail research.md" << 2;
        QTest::newRow("notes.md typed under PDF") << QStringList{"type notes.md"} << "notes.md" << 2;
        QTest::newRow("mismatch.pdf typed under ODT")
            << QStringList{"Down", "type mismatch.pdf"} << "mismatch.pdf" << 0;
        QTest::newRow("a name without a type's extension, then a type")
            << QStringList{"type brief v1.2", "Down"} << "brief v1.2.odt" << 1;
    }
    void theFileTypeAndTheNameAgree()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, name);
        QFETCH(int, type);
        QmlHarness harness;
        QQuickItem *field = nullptr;
        QVERIFY(askOver(harness, {}, field));
        const QDir downloads = downloadsFolder();
        QQuickItem *box = fileTypeBox(harness);
        QVERIFY(box);
        QCOMPARE(box->property("currentIndex").toInt(), 0);
        for (const QString &step : steps) {
            if (step == u"Down") {
                // Tab from the name reaches the box.
                QVERIFY(tabToTheFileTypeBox(harness, field, box));
                harness.key(Qt::Key_Down);
            } else {
                harness.click(field);
                QTRY_VERIFY(field->hasActiveFocus());
                harness.key(Qt::Key_A, Qt::ControlModifier);
                harness.type(step.mid(5));
            }
            QVERIFY(harness.settle());
        }
        QCOMPARE(field->property("text").toString(), name);
        QCOMPARE(box->property("currentIndex").toInt(), type);
        QSignalSpy chosen(saver(harness), SIGNAL(chosen(QString, int)));
        harness.click(button(harness, QStringLiteral("Export")));
        QCOMPARE(chosenPath(chosen), downloads.filePath(name));
        QCOMPARE(chosen.first().value(1).toInt(), type);
    }

    // At every opening the file type shown is the one of the name asked with,
    // whatever type was chosen at the last: a save then answers with that
    // name and type.
    void eachOpeningShowsTheTypeOfItsName_data()
    {
        QTest::addColumn<int>("downs");      // Down on the file-type box at the first opening
        QTest::addColumn<QString>("asked");  // the name asked with at the second
        QTest::addColumn<QString>("saved");  // the name saved to then
        QTest::addColumn<int>("type");       // the type shown and answered then
        QTest::newRow("Markdown chosen, then a PDF") << 2 << kSuggested << kSuggested << 0;
        QTest::newRow("ODT chosen, then a Markdown") << 1 << "notes.md"
                                                     << "notes.md" << 2;
        QTest::newRow("Web page chosen, then an ODT") << 3 << "brief.odt"
                                                      << "brief.odt" << 1;
        QTest::newRow("Markdown chosen, then a name of no type") << 2 << "brief"
                                                                 << "brief.pdf" << 0;
        QTest::newRow("nothing chosen, then a Web page") << 0 << "page.html"
                                                         << "page.html" << 3;
    }
    void eachOpeningShowsTheTypeOfItsName()
    {
        QFETCH(int, downs);
        QFETCH(QString, asked);
        QFETCH(QString, saved);
        QFETCH(int, type);
        const QStringList types = {"PDF document (*.pdf)", "OpenDocument Text (*.odt)", "Markdown (*.md)",
                                   "Web page (*.html)"};
        QmlHarness harness;
        QQuickItem *field = nullptr;
        QObject *popup = askOver(harness, {}, field);
        QVERIFY(popup);
        const QDir downloads = downloadsFolder();
        QQuickItem *box = fileTypeBox(harness);
        QVERIFY(box);
        for (int i = 0; i < downs; ++i) {
            QVERIFY(tabToTheFileTypeBox(harness, field, box));
            harness.key(Qt::Key_Down);
            QVERIFY(harness.settle());
        }
        QSignalSpy chosen(saver(harness), SIGNAL(chosen(QString, int)));
        harness.click(button(harness, QStringLiteral("Export")));
        QVERIFY(!chosenPath(chosen).isEmpty());
        QCOMPARE(chosen.first().value(1).toInt(), downs);
        QTRY_VERIFY(!popup->property("visible").toBool());
        chosen.clear();

        QVERIFY(ask(harness, field, asked) == popup);
        QCOMPARE(field->property("text").toString(), asked);
        QCOMPARE(box->property("currentIndex").toInt(), type);
        QCOMPARE(box->property("displayText").toString(), types.at(type));
        harness.click(button(harness, QStringLiteral("Export")));
        QCOMPARE(chosenPath(chosen), downloads.filePath(saved));
        QCOMPARE(chosen.first().value(1).toInt(), type);
    }

    // Return saves, as the Export button does, wherever the focus is in the
    // dialog but on another button: after a file type chosen with the mouse or
    // the keyboard, on the Export button. On Cancel it cancels (the dialog
    // closes with no answer), on the folder bar's up button it goes up a
    // folder, in the folder bar it saves nothing (the file list's own Return
    // is theFileListIsReachedByKeyboard's).
    void returnSavesWhereverTheFocusIs_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("saved");  // "" when nothing is saved
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("closes");     // the dialog closes (saved or cancelled)
        QTest::addColumn<QString>("folder");  // the folder shown after, when it stays open
        const QString downloads = downloadsFolder().path();
        const QString up = QFileInfo(downloads).path();
        QTest::newRow("a file type clicked") << "type clicked"
                                             << "Anticipatory bail research.md" << 2 << true << downloads;
        QTest::newRow("a file type by keyboard") << "type by keyboard"
                                                 << "Anticipatory bail research.odt" << 1 << true << downloads;
        QTest::newRow("the Export button") << "Export"
                                           << "Anticipatory bail research.pdf" << 0 << true << downloads;
        QTest::newRow("the Cancel button") << "Cancel"
                                           << "" << 0 << true << downloads;
        QTest::newRow("the up button") << "up button"
                                       << "" << 0 << false << up;
        QTest::newRow("the folder bar") << "folder bar"
                                        << "" << 0 << false << downloads;
    }
    void returnSavesWhereverTheFocusIs()
    {
        QFETCH(QString, where);
        QFETCH(QString, saved);
        QFETCH(int, type);
        QFETCH(bool, closes);
        QFETCH(QString, folder);
        QmlHarness harness;
        QQuickItem *field = nullptr;
        QObject *popup = askOver(harness, {{"Matters/", {}}}, field);
        QVERIFY(popup);
        QQuickItem *box = fileTypeBox(harness);
        QVERIFY(box);
        QSignalSpy chosen(saver(harness), SIGNAL(chosen(QString, int)));
        QSignalSpy cancelled(saver(harness), SIGNAL(cancelled()));
        if (where == u"type clicked") {
            harness.click(box);
            auto *choices = qvariant_cast<QObject *>(box->property("popup"));
            QVERIFY(choices);
            QTRY_VERIFY(choices->property("opened").toBool());
            auto *choiceList = qvariant_cast<QQuickItem *>(choices->property("contentItem"));
            QVERIFY(choiceList);
            QQuickItem *markdown = nullptr;
            QList<QQuickItem *> items{choiceList};
            while (!items.isEmpty() && !markdown) {
                QQuickItem *item = items.takeFirst();
                if (item->inherits("QQuickItemDelegate") && item->property("text").toString() == u"Markdown (*.md)")
                    markdown = item;
                items += item->childItems();
            }
            QVERIFY(markdown);
            harness.click(markdown);
            QTRY_VERIFY(!choices->property("visible").toBool());
        } else if (where == u"type by keyboard") {
            QVERIFY(tabToTheFileTypeBox(harness, field, box));
            harness.key(Qt::Key_Down);
        } else if (where == u"folder bar") {
            // Before the list, Shift+Tab from the name: the folder bar's last stop.
            harness.tabWalk(2, true);
            QQuickItem *bar =
                savedialog::itemWhere(harness, "QQuickFolderBreadcrumbBar", [](QQuickItem *) { return true; });
            QVERIFY(bar);
            QVERIFY(bar->isAncestorOf(harness.window()->activeFocusItem()));
        } else {
            QQuickItem *target = button(harness, where);
            if (where == u"up button") {
                QQuickItem *bar =
                    savedialog::itemWhere(harness, "QQuickFolderBreadcrumbBar", [](QQuickItem *) { return true; });
                QVERIFY(bar);
                target = qvariant_cast<QQuickItem *>(bar->property("upButton"));
            }
            QVERIFY(target);
            for (int i = 0; i < 8 && !target->hasActiveFocus(); ++i)
                harness.tabWalk(1);
            QVERIFY(target->hasActiveFocus());
        }
        QVERIFY(harness.settle());
        QCOMPARE(box->property("currentIndex").toInt(), type);
        harness.key(Qt::Key_Return);
        if (!saved.isEmpty()) {
            QCOMPARE(chosenPath(chosen), downloadsFolder().filePath(saved));
            QCOMPARE(chosen.first().value(1).toInt(), type);
            QTRY_VERIFY(!popup->property("visible").toBool());
            QCOMPARE(cancelled.count(), 0);
            return;
        }
        if (closes)
            QTRY_VERIFY(!popup->property("visible").toBool());
        else
            QTRY_COMPARE(FileDialogFit::pathOf(popup->property("currentFolder").toUrl()), folder);
        QVERIFY(harness.settle());
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(cancelled.count(), closes ? 1 : 0);
        QCOMPARE(popup->property("visible").toBool(), !closes);
        QCOMPARE(downloadsFolder().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Matters"});
    }

    // The row of the file list that has the focus, and the current choice of
    // the file-type list, stand out from the rows beside them and from their
    // own fill by the focus ring's line (3:1 at least, as drawn), in either
    // appearance.
    void theFocusIsSeen_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QString>("where");
        QTest::newRow("file list, light") << "light"
                                          << "file list";
        QTest::newRow("file list, dark") << "dark"
                                         << "file list";
        QTest::newRow("file types, light") << "light"
                                           << "file types";
        QTest::newRow("file types, dark") << "dark"
                                          << "file types";
    }
    void theFocusIsSeen()
    {
        QFETCH(QString, appearance);
        QFETCH(QString, where);
        Palette::instance()->setAppearance(appearance);
        QmlHarness harness;
        QQuickItem *field = nullptr;
        QObject *popup = askOver(
            harness, {{"Bail order.pdf", "%PDF-1.4 order"}, {"Charge sheet.pdf", "%PDF-1.4 charge sheet"}}, field);
        QVERIFY(popup);
        QVERIFY(fileRow(harness, QStringLiteral("Charge sheet.pdf")));
        QQuickItem *row = nullptr;
        if (where == u"file list") {
            QTRY_VERIFY(field->hasActiveFocus());
            harness.tabWalk(1, true);
            row = focusedRow(harness);
            QVERIFY(row);
            QCOMPARE(row->property("fileName").toString(), QStringLiteral("Bail order.pdf"));
        } else {
            QQuickItem *box = fileTypeBox(harness);
            QVERIFY(box);
            harness.click(box);
            auto *choices = qvariant_cast<QObject *>(box->property("popup"));
            QVERIFY(choices);
            QTRY_VERIFY(choices->property("opened").toBool());
            auto *choiceList = qvariant_cast<QQuickItem *>(choices->property("contentItem"));
            QVERIFY(choiceList);
            QTRY_VERIFY((row = qvariant_cast<QQuickItem *>(choiceList->property("currentItem"))));
            QCOMPARE(row->property("text").toString(), QStringLiteral("PDF document (*.pdf)"));
        }
        const QImage shot(harness.screenshot(QStringLiteral("kit-saveDialog-focus-") +
                                             QString(where).replace(u' ', u'-') + u'-' + appearance));
        QVERIFY(!shot.isNull());
        const double seen = rowEdgeContrast(shot, row);
        qInfo("%s, %s: the focused row's edge at %.2f:1", qPrintable(where), qPrintable(appearance), seen);
        QVERIFY2(seen >= 3.0, qPrintable(QString::number(seen, 'f', 2)));
        // And the choice's name reads on its row.
        if (where == u"file types") {
            const double text = shownContrast(shot, qvariant_cast<QQuickItem *>(row->property("contentItem")), 0.05);
            qInfo("file types, %s: the current choice's name at %.2f:1", qPrintable(appearance), text);
            QVERIFY2(text >= 4.5, qPrintable(QString::number(text, 'f', 2)));
        }
    }

    // The desktop's own dialog asks before replacing the name as typed, but
    // the file saved to can be another one: the type's extension added, the
    // name cleaned. When that one exists, the question comes before the
    // answer; Cancel opens the dialog again on that name. Qt Quick's dialog
    // accepted by a way of its own (as its folder bar would), not through the
    // fit, is asked about even for the very file it answered.
    void aFileTheDialogDidNotAskAboutIsAskedAbout_data()
    {
        QTest::addColumn<QString>("answered");  // the name the dialog answers with, in Downloads
        QTest::addColumn<QString>("existing");  // the file that stands for, there before
        QTest::addColumn<QString>("answer");    // to the question
        QTest::newRow("the name as it stands, Cancel") << "report.pdf"
                                                       << "report.pdf"
                                                       << "Cancel";
        QTest::newRow("the name as it stands, Replace") << "report.pdf"
                                                        << "report.pdf"
                                                        << "Replace";
        QTest::newRow("no extension, Cancel") << "report"
                                              << "report.pdf"
                                              << "Cancel";
        QTest::newRow("no extension, Replace") << "report"
                                               << "report.pdf"
                                               << "Replace";
        QTest::newRow("a colon in the name, Cancel") << "a:b.pdf"
                                                     << "a-b.pdf"
                                                     << "Cancel";
        QTest::newRow("a colon in the name, Replace") << "a:b.pdf"
                                                      << "a-b.pdf"
                                                      << "Replace";
    }
    void aFileTheDialogDidNotAskAboutIsAskedAbout()
    {
        QFETCH(QString, answered);
        QFETCH(QString, existing);
        QFETCH(QString, answer);
        QmlHarness harness;
        QQuickItem *field = nullptr;
        QObject *popup = askOver(harness, {{existing, "%PDF-1.4 earlier export"}}, field);
        QVERIFY(popup);
        const QDir downloads = downloadsFolder();
        QSignalSpy chosen(saver(harness), SIGNAL(chosen(QString, int)));
        // The dialog answers with the name as typed, as the desktop's does
        // (Qt's takes the field's text as the name when the field loses the
        // focus: it loses it first).
        field->setFocus(false);
        popup->setProperty("selectedFile", QUrl::fromLocalFile(downloads.filePath(answered)));
        QVERIFY(QMetaObject::invokeMethod(popup, "accept"));
        QQuickItem *title = replaceQuestion(harness, existing);
        QVERIFY(title);
        QVERIFY(harness.settle());
        QCOMPARE(chosen.count(), 0);
        harness.click(findItem(harness.window()->contentItem(), "save.replace." + answer.toLower()));
        QTRY_VERIFY(!title->isVisible());
        if (answer == u"Replace") {
            QCOMPARE(chosenPath(chosen), downloads.filePath(existing));
            return;
        }
        // The dialog again, on the name of the file asked about.
        QTRY_VERIFY(popup->property("visible").toBool());
        QTRY_COMPARE(field->property("text").toString(), existing);
        QTRY_VERIFY(field->hasActiveFocus());
        QVERIFY(harness.settle());
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(fileBytes(downloads.filePath(existing)), QByteArray("%PDF-1.4 earlier export"));
        harness.key(Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
    }

    // The file list is a stop of the Tab order, and its rows are in reach of
    // the arrow keys, each in view as it takes the focus: Return on a file
    // asks before replacing it, on a folder opens the folder.
    void theFileListIsReachedByKeyboard()
    {
        QList<std::pair<QString, QByteArray>> files{{"Matters/", {}}, {"Writ petition.pdf", "%PDF-1.4 writ"}};
        for (int i = 1; i <= 30; ++i)
            files.append({QStringLiteral("Order %1.pdf").arg(i, 2, 10, QChar(u'0')), "%PDF-1.4 order"});
        QmlHarness harness;
        QQuickItem *field = nullptr;
        QObject *popup = askOver(harness, files, field);
        QVERIFY(popup);
        const QDir downloads = downloadsFolder();
        QSignalSpy chosen(saver(harness), SIGNAL(chosen(QString, int)));
        QQuickItem *list = findItem(harness.window()->contentItem(), QStringLiteral("fileDialogListView"));
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), 32);
        const auto focused = [&harness] { return harness.window()->activeFocusItem(); };
        // Tab from the name goes round the controls, the list once among
        // them, and back to the name; Shift+Tab from the name enters the list.
        QTRY_VERIFY(field->hasActiveFocus());
        QStringList stops;
        int listStops = 0;
        do {
            stops += harness.tabWalk(1);
            if (focusedRow(harness)) {
                ++listStops;
                QVERIFY(insideVisiblePart(focusedRow(harness)));
            }
        } while (!field->hasActiveFocus() && stops.size() < 20);
        QVERIFY2(field->hasActiveFocus() && listStops == 1, qPrintable(stops.join(u'\n')));
        harness.tabWalk(1, true);
        QVERIFY(focusedRow(harness));
        QVERIFY(insideVisiblePart(focusedRow(harness)));
        QCOMPARE(field->property("text").toString(), kSuggested);

        // Down to the last file, in view at every step.
        for (int i = 0; i < 40 && focusedRow(harness)->property("fileName").toString() != u"Writ petition.pdf"; ++i) {
            harness.key(Qt::Key_Down);
            QVERIFY(harness.settle());
            QVERIFY(focusedRow(harness));
            QVERIFY2(insideVisiblePart(focusedRow(harness)),
                     qPrintable(focusedRow(harness)->property("fileName").toString()));
        }
        QCOMPARE(focusedRow(harness)->property("fileName").toString(), QStringLiteral("Writ petition.pdf"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("Writ petition.pdf"));
        QVERIFY(!harness.screenshot(QStringLiteral("kit-saveDialog-list")).isEmpty());
        harness.key(Qt::Key_Return);
        QQuickItem *title = replaceQuestion(harness, QStringLiteral("Writ petition.pdf"));
        QVERIFY(title);
        harness.key(Qt::Key_Escape);
        QTRY_VERIFY(!title->isVisible());
        QCOMPARE(fileBytes(downloads.filePath(QStringLiteral("Writ petition.pdf"))), QByteArray("%PDF-1.4 writ"));

        // Back into the list, up to the folder, and into it.
        QTRY_VERIFY(field->hasActiveFocus());
        harness.tabWalk(1, true);
        for (int i = 0;
             i < 40 && focusedRow(harness) && focusedRow(harness)->property("fileName").toString() != u"Matters"; ++i) {
            harness.key(Qt::Key_Up);
            QVERIFY(harness.settle());
            QVERIFY(focusedRow(harness));
            QVERIFY(insideVisiblePart(focusedRow(harness)));
        }
        QVERIFY(focusedRow(harness));
        QCOMPARE(focusedRow(harness)->property("fileName").toString(), QStringLiteral("Matters"));
        harness.key(Qt::Key_Return);
        QTRY_COMPARE(popup->property("currentFolder").toUrl().toLocalFile(),
                     downloads.filePath(QStringLiteral("Matters")));
        QVERIFY(harness.settle());
        QVERIFY(popup->property("visible").toBool());
        QVERIFY(focused() && insideVisiblePart(focused()));
        QCOMPARE(field->property("text").toString(), QStringLiteral("Order 01.pdf"));
        QCOMPARE(chosen.count(), 0);
        QMetaObject::invokeMethod(popup, "reject");
        QTRY_VERIFY(!popup->property("visible").toBool());
    }
};

QTEST_MAIN(FileDialogFitTest)
#include "tst_filedialogfit.moc"
