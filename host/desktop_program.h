#pragma once

#include <QObject>

#include <functional>

class QApplication;
class QMainWindow;

// Turns once the window it watches has painted its first frame: what can wait until the user
// sees something (the keychain, the window icon) waits for it.
class FirstFrameGate : public QObject {
    Q_OBJECT
public:
    explicit FirstFrameGate(QWidget *window);
    bool isOpen() const { return _open; }

signals:
    void opened();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_window;
    bool _open = false;
};

// The desktop program once its QApplication exists: reads the command line, shows the main window
// with the app in it and runs until the window closes. `onFirstFrame`, when given, is called once
// the first frame has been painted (the start-up bench measures up to there).
int runDesktopProgram(QApplication &app, const std::function<void(QMainWindow &)> &onFirstFrame = {});
