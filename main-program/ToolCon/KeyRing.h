#pragma once
#include <QWidget>

// The ring drawn round whatever has the keyboard (a control, a list's row),
// in one colour everywhere. It lies over what it rings and never takes the
// pointer or the keyboard; its owner places and shows it.
class KeyRing : public QWidget
{
    Q_OBJECT
public:
    explicit KeyRing(QWidget* parent, qreal radius = 4);

    // Whether focus given for `reason` wears a ring. Tab's always does and
    // a click's never; focus the program moves itself (after a dialog, a
    // rename, a finished step) does while the user works by keys, so a
    // keyboard user always sees where the keyboard went.
    static bool shownFor(Qt::FocusReason reason);
    // Whether the user's last input was a key rather than the pointer.
    static bool workingByKeys();
    // Starts following the user's input; harmless to call again.
    static void watchInput();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
};
