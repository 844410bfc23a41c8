#pragma once

// What the HTML and Markdown writers share: the file made a message at a
// time. A writer gathers a message's parts as text in `m_out`; then the text
// is encoded onto the file's bytes (UTF-8), so no more than a message is held
// as text. A NUL is no text, and a file with NUL bytes is taken for a binary
// one: the Markdown writes it as the replacement character, as a reader shows
// it; the HTML has none left to write, as it leaves out every control
// character XML cannot hold (exportxml.h).
//
//     class HtmlWriter : public TextFileWriter<HtmlWriter> {
//         ...the parts (exportwalk.h), and end(): what closes the file
//     };

#include "chatmessage.h"
#include "exportwalk.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <utility>

namespace exportdoc {

template <class Writer>
class TextFileWriter {
public:
    // Appends one message (always true: a text file has no limit of its own).
    bool add(const ChatMessage &message)
    {
        walkMessage(static_cast<Writer &>(*this), message, m_locale);
        encode();
        return true;
    }
    // The whole file. Call it once, last.
    QByteArray finish()
    {
        static_cast<Writer &>(*this).end();
        encode();
        return std::move(m_bytes);
    }
    QString error() const { return {}; }

protected:
    explicit TextFileWriter(const QLocale &locale) : m_locale(locale) {}

    // Moves the text gathered so far onto the file's bytes.
    void encode()
    {
        m_out.replace(QChar(u'\0'), QChar::ReplacementCharacter);
        m_bytes += m_out.toUtf8();
        m_out.clear();
    }

    QLocale m_locale;
    QString m_out;  // the text not yet encoded

private:
    QByteArray m_bytes;  // the file so far
};

}  // namespace exportdoc
