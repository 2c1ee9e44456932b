#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Lines, addresses and the files behind them are 8-bit Windows-1251 text;
// they become QString only where a widget, the web view or a file name needs one.
namespace kelvane::codepage {

// False when the platform has no Windows-1251 codec; checked once at start.
bool isAvailable();

// Every byte maps to one character and back, so decoding loses nothing.
QString decode(QByteArrayView bytes);
// The same into a string of the caller's, whose room is used again: for a loop that
// decodes one line after another.
void decode(QByteArrayView bytes, QString &into);

// One character at a time: what Windows-1251 cannot hold becomes "?".
QByteArray encode(QStringView text);

// The character a byte stands for, folded for case-insensitive comparison
// (Cyrillic included). Two bytes are equal ignoring case when their folds are.
char16_t fold(unsigned char byte);

// Same length and every character equal ignoring case.
bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b);

} // namespace kelvane::codepage
