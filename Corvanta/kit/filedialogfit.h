#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

// Fits Qt Quick's own file dialog, used where the desktop offers none, to the
// app: KitFileDialog puts one in every dialog it makes.
//
// - Its window and controls take the app's colours (every role of the
//   dialog's palette, from Theme), so in the dark appearance the dialog is
//   dark too, and it follows a change of appearance while it is open.
// - Return or Enter in its file-name field accepts the dialog with the name as
//   typed, as the accept button does.
// - Its file list, file-name field, file-type box and up button have names
//   for the screen reader.
//
// With the desktop's own dialog there is nothing to fit, and nothing is done.
class FileDialogFit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The QtQuick.Dialogs FileDialog to fit.
    Q_PROPERTY(QObject *dialog READ dialog WRITE setDialog NOTIFY dialogChanged)

public:
    explicit FileDialogFit(QObject *parent = nullptr);

    QObject *dialog() const { return m_dialog; }
    void setDialog(QObject *dialog);

    // The colour of each palette role ("window", "text", …) of a dialog in
    // the given appearance, for the groups "active" (also "inactive") and
    // "disabled".
    static QColor roleColour(const QString &role, bool dark, bool disabled = false);
    static const QStringList &roles();

Q_SIGNALS:
    void dialogChanged();

private Q_SLOTS:
    void dialogVisibleChanged();
    void fileNameEntered();

private:
    void applyPalette();
    QObject *findShownDialog() const;

    QPointer<QObject> m_dialog;
    QPointer<QObject> m_shown;      // Qt Quick's dialog popup, once shown
    QPointer<QObject> m_nameField;  // its file-name field, watched for Enter
    QMetaObject::Connection m_visible;
};
