#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QWebEnginePage;
class QWebEngineView;
class QWidget;

namespace kelvane {

// A key pressed inside a page goes to the page first; the program's shortcuts act only
// on the keys the page leaves alone.
//
// Qt offers a key to the shortcuts before the focus widget gets it; the view's surface
// (its focus proxy) lets them have it unless the page has an editable field. Here the
// surface takes every key, so the page sees it; a key the page does not cancel comes
// back from the engine to the view's parent widget, and Qt tries the shortcuts for it
// there. A page that has not answered within answerTime (a script stuck in a loop) loses
// the key to the program, so the program's keys never die with a hung page; should the
// page answer later after all, its answer is dropped, so nothing acts twice. Escape alone
// is the exception: the engine never hands it back.
class PageKeys : public QObject
{
    Q_OBJECT

public:
    static constexpr int answerTime = 1000; // ms

    PageKeys(QWebEngineView *view, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A key the page has been given and has not answered yet, or lost to the program.
    struct Given
    {
        quint64 mark = 0;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat = false;
        ushort count = 1;
        bool lost = false;
    };

    // The view gets a new surface whenever the engine makes a new widget for the page
    // (another render process); the surface in use is the one watched.
    void followSurface();
    // The keys come back to the view's parent, whichever widget holds it now.
    void followHome();
    // Moves this filter from watched to now, which watched then holds.
    void watch(QPointer<QWidget> &watched, QWidget *now);
    void given(QKeyEvent *event);
    // A key the engine hands back to the view's parent; true when it is to be dropped.
    bool cameBack(const QKeyEvent *event);
    void answered(quint64 mark);
    void tooLate(quint64 mark);
    QList<Given>::iterator find(quint64 mark);

    // Held as what they still are while the view is being destroyed.
    QPointer<QWidget> m_view;
    QPointer<QWebEnginePage> m_page;
    QPointer<QWidget> m_surface;
    QPointer<QWidget> m_home;
    QList<Given> m_given;
    quint64 m_lastMark = 0;
    quint64 m_handingOver = 0; // the key being handed to the program
};

} // namespace kelvane
