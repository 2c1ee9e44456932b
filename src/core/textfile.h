#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// How the text window turns file bytes into the text it shows and back. The
// rules differ from those of line files: the whole file is one text.
namespace kelvane {

// The text a file shows: it ends at the first NUL; CR LF, a lone CR and a lone
// LF are each one line break ("\n"); the rest is decoded from Windows-1251.
QString textFromFileBytes(QByteArrayView bytes);

// The bytes a text box's raw text is saved as (QTextDocument::toRawText(),
// where a paragraph ends in U+2029 and Shift+Enter leaves U+2028): each of
// these becomes CR LF, nothing is added at the end, and the rest is encoded
// to Windows-1251 one character at a time ("?" for what it cannot hold).
QByteArray textToFileBytes(QStringView rawText);

} // namespace kelvane
