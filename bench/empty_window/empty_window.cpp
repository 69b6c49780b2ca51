// The yardstick for the window's start: an empty Qt window of the form's size that is shown, waits
// until the window system has mapped it, saves a picture of itself (as `lumivane-demo --screenshot`
// does) and exits. Built for the start-up measurement only; never installed.
//
//   lumivane_empty_window FILE.png
//   lumivane_empty_window --quit-when-shown    exits once mapped, as lumivane-demo does with it
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("empty-window.png");
    QWidget window;
    window.setFixedSize(365, 574);
    window.setWindowTitle(QStringLiteral("Lumivane"));
    window.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        poll.stop();
        if (path == QLatin1String("--quit-when-shown"))
            QApplication::exit(0);
        else
            QApplication::exit(window.grab().save(path) ? 0 : 1);
    });
    poll.start(1);
    return app.exec();
}
