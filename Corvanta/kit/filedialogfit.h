#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

class QQuickItem;
class QWindow;

// Fits Qt Quick's own file dialog, used where the desktop offers none, to the
// app: KitFileDialog puts one in every dialog it makes.
//
// - Its window and controls, the file-type box's list of choices too, take
//   the app's colours (every role of the dialog's palette, from Theme), so in
//   the dark appearance the dialog is dark too, and it follows a change of
//   appearance while it is open.
// - Its file list, file-name field, file-type box and up button have names
//   for the screen reader.
//
// A save dialog is fitted further, so that it saves only where the user said:
// - It opens with the focus in the file-name field, the suggested name
//   selected; the file list does not take the focus when it has loaded.
// - The accept button, Return or Enter wherever the focus is but on another
//   button (Enter presses the button it is on, Cancel too), in the file list
//   and the folder bar (the accept button is the default), Return or a
//   double click on a file of the list, and Return in the folder bar's path
//   field (Ctrl+L) all save through one path: the name as typed (an absolute
//   path as it stands, any other name in the folder shown, cleaned, with the
//   file type's extension when it has none of the types'). A folder's name
//   opens the folder (typed in the folder bar, the name typed stays). An
//   existing file is not saved over: `replaceAsked` is emitted, and the owner
//   calls replace() or keepEditing() with the answer.
// - The file type and the name's extension agree: at every opening the type
//   shown is the one of the name's extension (Qt's dialog would show the type
//   chosen when it last showed), choosing a type puts its extension on the
//   name, and a name typed with a type's extension chooses that type.
// - The file list is a stop of the Tab order (after the folder bar, before
//   the name), its focused row kept in view and ringed in the accent (as is
//   the current choice of the file types): Up and Down move through it, a
//   file's name going into the name field; Return on a file saves to it, on
//   a folder opens the folder, the focus staying in the list.
// - The typed name stays when the folder changes, and the accept button is
//   enabled whenever there is a name.
//
// Whichever dialog showed, the desktop's or Qt Quick's, its answer goes
// through answer(): the file saved to is the one answered, cleaned and with
// the chosen type's extension when it has none of the types' (`saveTo`).
// An existing file nobody was asked about is asked about first
// (`replaceAsked`; keepEditing() opens the dialog again on that name): one
// the desktop's dialog did not answer as it stands (it asked about the name
// it answered), and any Qt Quick's dialog answered without the fit's asking
// (a way to accept of Qt's own the fit does not take over).
class FileDialogFit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The QtQuick.Dialogs FileDialog to fit.
    Q_PROPERTY(QObject *dialog READ dialog WRITE setDialog NOTIFY dialogChanged)

public:
    explicit FileDialogFit(QObject *parent = nullptr);
    ~FileDialogFit() override;

    QObject *dialog() const { return m_dialog; }
    void setDialog(QObject *dialog);

    // The local path a dialog's file URL names ("" when it names none). A name
    // typed into Qt Quick's dialog can come back as a bare absolute path.
    Q_INVOKABLE static QString pathOf(const QUrl &file);
    // The answers to `replaceAsked`: save over the file, or go back to the
    // name field to choose another name.
    Q_INVOKABLE void replace();
    Q_INVOKABLE void keepEditing();
    // Takes the dialog's answer as it has been accepted: `saveTo`, or
    // `replaceAsked` first.
    Q_INVOKABLE void answer();
    // The index of the file type whose extension `name` ends in, else -1.
    Q_INVOKABLE int filterOf(const QString &name) const;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The colour of each palette role ("window", "text", …) of a dialog in
    // the given appearance, for the groups "active" (also "inactive") and
    // "disabled".
    static QColor roleColour(const QString &role, bool dark, bool disabled = false);
    static const QStringList &roles();

Q_SIGNALS:
    void dialogChanged();
    // `path` exists: ask whether to replace it. `name` is its file name,
    // `folder` its folder as the user reads it.
    void replaceAsked(const QString &path, const QString &name, const QString &folder);
    // The file to save to, and the index of the file type chosen.
    void saveTo(const QString &path, int filterIndex);

private Q_SLOTS:
    void dialogVisibleChanged();
    void nameEdited();
    void filterChosen(const QString &filter);
    void selectionChanged();
    void currentRowChanged();
    void acceptClicked();
    void folderChanged();
    void focusMoved();
    void updateAcceptEnabled();
    void applyPalette();

private:
    QObject *findShownDialog() const;
    void fitSaving(const QList<QQuickItem *> &items);
    void stopSaving();
    bool saving() const;
    void submit();
    void acceptPath(const QString &path);
    QQuickItem *folderBarField() const;
    void folderBarEntered(const QString &typed);
    void focusName();
    QString nameText() const;
    QStringList suffixes() const;
    QString savePathOf(const QString &path) const;
    int filterIndex() const;
    QQuickItem *fileRowAt(QQuickItem *item) const;
    bool inList(const QQuickItem *item) const;
    bool enterList();
    bool tabFrom(QQuickItem *focus, bool forward);
    QQuickItem *popupItem() const;
    QObject *choicesPopup() const;
    bool returnSaves(QQuickItem *focus) const;
    void showFilter(int index);

    QPointer<QObject> m_dialog;
    QPointer<QObject> m_shown;         // Qt Quick's dialog popup, once shown
    QPointer<QQuickItem> m_nameField;  // its file-name field, watched for Enter
    QPointer<QQuickItem> m_accept;     // its accept button, while saving
    QPointer<QQuickItem> m_filterBox;  // its file-type box
    QPointer<QQuickItem> m_list;       // its file list
    QPointer<QWindow> m_window;        // the window it shows in, while saving
    QMetaObject::Connection m_visible;
    QList<QMetaObject::Connection> m_savingConnections;
    QString m_name;        // the name typed, as it stood before the user's last action
    QString m_pending;     // the existing file asked about
    QString m_answered;    // the same, asked about once the dialog has answered
    QString m_accepted;    // the file Qt Quick's dialog was accepted with, checked (acceptPath)
    bool m_quick = false;  // Qt Quick's dialog showed, not the desktop's
    int m_answeredFilter = 0;
    bool m_holdName = false;       // keep the focus in the name field until the user moves it
    bool m_selectOnFocus = false;  // select the whole name as the field takes the focus
    bool m_swallowRelease = false;
};
