#pragma once
// Driving the save dialog Qt Quick draws where the desktop offers none (the
// kit's KitSaveDialog, fitted by FileDialogFit) as a person would: the dialog
// once it shows, its buttons, file rows, file-type box, folder bar and the
// question before a file is replaced; and the Downloads folder it opens in,
// filled for a test.

#include "qmlharness.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>

#include <utility>

namespace savedialog {

// The Downloads folder the save dialog opens in.
inline QDir downloadsFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

// The Downloads folder, emptied, with `files` in it (a name and what it
// holds; a name ending in "/" is a folder). A folder that does not exist
// when a step failed or the test's home is not its own.
inline QDir downloadsHolding(const QList<std::pair<QString, QByteArray>> &files)
{
    const QDir downloads = downloadsFolder();
    if (!testenv::isolated())
        return QDir(QStringLiteral("/nonexistent"));
    QDir(downloads).removeRecursively();
    QDir().mkpath(downloads.path());
    for (const auto &[name, bytes] : files) {
        if (name.endsWith(u'/')) {
            QDir().mkpath(downloads.filePath(name));
            continue;
        }
        QFile file(downloads.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QDir(QStringLiteral("/nonexistent"));
    }
    return downloads;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Qt Quick's dialog popup showing in `harness`'s window (a child of the
// window), placed and drawn once it has opened, and its file-name field;
// null when none shows.
inline QObject *shown(QmlHarness &harness, QQuickItem *&field)
{
    if (!QTest::qWaitFor([&] {
            field = findItem(harness.window()->contentItem(), QStringLiteral("fileNameTextField"));
            return field && field->isVisible();
        }))
        return nullptr;
    for (QObject *child : harness.window()->children())
        if (child->inherits("QQuickFileDialogImpl") && child->property("visible").toBool())
            return QTest::qWaitFor([child] { return child->property("opened").toBool(); }) && harness.settle()
                       ? child
                       : nullptr;
    return nullptr;
}

// A visible item of the window that inherits `className` and passes `test`.
template <typename Test>
QQuickItem *itemWhere(QmlHarness &harness, const char *className, Test test)
{
    QList<QQuickItem *> items{harness.window()->contentItem()};
    while (!items.isEmpty()) {
        QQuickItem *item = items.takeFirst();
        if (item->inherits(className) && item->isVisible() && test(item))
            return item;
        items += item->childItems();
    }
    return nullptr;
}

// A button of the save dialog by its text.
inline QQuickItem *button(QmlHarness &harness, const QString &text)
{
    return itemWhere(harness, "QQuickAbstractButton",
                     [&text](QQuickItem *item) { return item->property("text").toString() == text; });
}

// The save dialog's file-type box.
inline QQuickItem *fileTypeBox(QmlHarness &harness)
{
    return itemWhere(harness, "QQuickComboBox", [](QQuickItem *) { return true; });
}

// Types `text` into the folder bar's path field, as a person opens it (a
// click on the bar past its folders' names, Ctrl+L: the field shows the
// folder's path, selected), and presses Return. False when the field did not
// open or did not take the text.
inline bool typeInFolderBar(QmlHarness &harness, const QString &text)
{
    QQuickItem *bar = itemWhere(harness, "QQuickFolderBreadcrumbBar", [](QQuickItem *) { return true; });
    auto *path = bar ? qvariant_cast<QQuickItem *>(bar->property("textField")) : nullptr;
    if (!path)
        return false;
    QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                      bar->mapToScene(QPointF(bar->width() - 8, bar->height() / 2)).toPoint());
    harness.key(Qt::Key_L, Qt::ControlModifier);
    if (!QTest::qWaitFor([path] { return path->isVisible() && path->hasActiveFocus(); }))
        return false;
    harness.type(text);
    if (path->property("text").toString() != text)
        return false;
    harness.key(Qt::Key_Return);
    return true;
}

// The row of the save dialog's file list that shows `name`, once listed.
inline QQuickItem *fileRow(QmlHarness &harness, const QString &name)
{
    QQuickItem *list = findItem(harness.window()->contentItem(), QStringLiteral("fileDialogListView"));
    QQuickItem *found = nullptr;
    const bool listed = QTest::qWaitFor([&] {
        for (int i = 0; list && !found && i < list->property("count").toInt(); ++i) {
            QQuickItem *row = findItem(list, QStringLiteral("fileDialogDelegate%1").arg(i));
            if (row && row->property("fileName").toString() == name)
                found = row;
        }
        return found != nullptr;
    });
    return listed ? found : nullptr;
}

// The heading of the question before replacing `name` (of the dialog named
// `dialogName`), once it shows; null when it does not show or asks about
// another file.
inline QQuickItem *replaceQuestion(QmlHarness &harness, const QString &dialogName, const QString &name)
{
    QQuickItem *title = nullptr;
    if (!QTest::qWaitFor([&] {
            title = findItem(harness.window()->contentItem(), dialogName + QStringLiteral(".replace.title"));
            return title && title->isVisible();
        }))
        return nullptr;
    const QString asked = title->property("text").toString();
    if (asked != QStringLiteral("\u201C%1\u201D already exists. Replace it?").arg(name)) {
        qWarning("asked: %s", qPrintable(asked));
        return nullptr;
    }
    return title;
}

}  // namespace savedialog
