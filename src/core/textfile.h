#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// How the text window turns file bytes into the text it shows and back. The
// rules differ from those of line files: the whole file is one text.
namespace kelvane {

// What a text is saved as: the encoding its file was read in, so that a file
// opened and saved unedited keeps its bytes (but for the line breaks).
enum class TextEncoding {
    Windows1251,
    Utf8,
    Utf8WithBom, // the byte-order mark is not part of the text but is written again
};

struct FileText
{
    QString text;
    TextEncoding encoding = TextEncoding::Windows1251;
};

// The text a file shows: it ends at the first NUL; CR LF, a lone CR and a lone
// LF are each one line break ("\n"). Bytes that are strictly valid UTF-8 and
// not all ASCII (a leading byte-order mark counts) are decoded as UTF-8; any
// others, as Windows-1251, which takes every byte.
FileText textFromFileBytes(QByteArrayView bytes);

// The bytes a text box's raw text is saved as (QTextDocument::toRawText(),
// where a paragraph ends in U+2029 and Shift+Enter leaves U+2028): each of
// these becomes CR LF, nothing is added at the end, and the rest is encoded
// in the encoding given. Windows-1251 takes one character at a time ("?" for
// what it cannot hold); in UTF-8 a lone surrogate becomes "?".
QByteArray textToFileBytes(QStringView rawText, TextEncoding encoding);

} // namespace kelvane
