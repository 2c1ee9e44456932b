#pragma once

#include <QString>
#include <QUrl>

// The rules between what the user types or is shown and the URL the engine
// takes: none of them needs the engine, so they live here and are tested alone.
namespace kelvane {

// The address as typed, made into a URL: local names first (a path with a query or
// fragment after the name of an existing file is that file's URL with them), then the
// usual guesses; an empty URL when it names its scheme and does not parse.
QUrl urlFromAddress(const QString &address);

// The address a navigation reports: a local file as its plain path, unless it has a
// query or fragment; anything else as URL text, without a user name or password, in
// which what Windows-1251 cannot hold stays percent-encoded. Typed back, it leads to
// the same place.
QString addressFromUrl(const QUrl &url);

// The address without the user name and password that an address with an authority
// may carry ("scheme://user:password@host/..." gives "scheme://host/..."); the rest of
// the text is left as it is. A local name is never touched, "@" or not.
QString withoutUserInfo(const QString &address);

// The site of a URL, as a question names it and a permission is kept for: its scheme,
// host and port, with neither user name, password, path, query nor fragment.
QUrl siteOf(const QUrl &url);

// The host of a URL as the address box shows it: in letters where they cannot pass for
// another name (see addressFromUrl), else in its ASCII form ("xn--80ak6aa92e.com", not
// a Cyrillic look-alike of "apple.com").
QString shownHost(const QUrl &url);

// The site of a URL as a question or a notice names it: its scheme, host and port as the
// address box shows them, in the form of shownAddress.
QString shownSite(const QUrl &url);

// An address as a caption, the status bar or a question shows it: a control character,
// line break or invisible mark (bidirectional controls among them) percent-encoded as in
// a URL, and whole up to 2,048 characters, else its start and "…". What the window keeps
// of the address stays as it is.
QString shownAddress(const QString &address);

// Pasted text as the address box takes it: without a leading "javascript:", which would run
// what follows in the page shown, as a page may trick the user into pasting. The scheme is
// found as a URL's parser finds it: in any letter case, after blanks and control characters,
// with tabs and line breaks inside it dropped, and as often as it is repeated. What is left
// starts at its first visible character. Typed text keeps the scheme, as a bookmarklet does.
QString withoutScriptScheme(const QString &pasted);

// "about:blank" in any letter case: the engine shows it as the empty page.
bool isEmptyPage(const QUrl &url);

// Whether the engine can be asked to load url: an invalid or empty URL, or a
// web scheme with no host ("http://" alone, which the engine silently ignores), cannot.
bool isNavigable(const QUrl &url);

// A local file the engine must never open: opening a FIFO waits for a writer, and
// the engine's worker thread then never comes back, so the program cannot even
// quit. Sockets and anything else that is neither a file, a folder nor a device
// are kept away as well.
bool opensForever(const QUrl &url);

// The text of a failed engine operation: the description without trailing
// blanks, control characters and full stops; else the system's text; else
// "OLE error %.8x".
QString engineFailureText(const QString &description, const QString &systemText, quint32 code);

// The failure text of an address the engine cannot take.
QString invalidAddressText();

} // namespace kelvane
