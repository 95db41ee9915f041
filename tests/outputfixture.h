#pragma once

#include "appsettings.h"
#include "outputwindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>

// What the output window tests share: the window's style-sheet templates,
// the record's default colours, and a window on a record with a background
// colour of its own, with readers for what the window shows.
namespace OutputFixture {

inline const QString boldStyle = QStringLiteral(
    "color:%1;font-size:%2px;font-weight:bold;font-family:monospace;background-color:transparent;");
inline const QString messageStyle =
    QStringLiteral("color:%1;font-size:%2px;background-color:transparent;");
inline const QString barStyle =
    QStringLiteral("QProgressBar { background-color:#1a1a1a; border:none; border-radius:4px; }"
                   "QProgressBar::chunk { background-color:%1; border-radius:4px; }");

inline const QColor background(0x10, 0x20, 0x30);
inline const QColor normal(0x00, 0xcc, 0x00);
inline const QColor warning(0xff, 0x88, 0x00);
inline const QColor critical(0xff, 0x22, 0x00);

inline QString bold(const QColor &color, int px)
{
    return boldStyle.arg(color.name()).arg(px);
}

inline AppSettings withBackground()
{
    AppSettings settings;
    settings.bgColor = background;
    return settings;
}

inline int pixelSize(const QLabel *label)
{
    static const QRegularExpression px(QStringLiteral("font-size:(\\d+)px;"));
    return px.match(label->styleSheet()).captured(1).toInt();
}

struct Output
{
    // Half of a full-HD screen, so the timer is drawn at 150 px.
    Output()
    {
        window.resize(960, 540);
        window.refreshSettings();
    }

    OutputWindow &operator*() { return window; }
    OutputWindow *operator->() { return &window; }

    QLabel *label(const char *name) const
    {
        return window.findChild<QLabel *>(QLatin1String(name));
    }
    QLabel *timer() const { return label("outputTimerLabel"); }
    QLabel *clock() const { return label("outputClockLabel"); }
    QLabel *message() const { return label("outputMessageLabel"); }
    QProgressBar *bar() const
    {
        return window.findChild<QProgressBar *>(QStringLiteral("outputProgressBar"));
    }
    // The dark phase of the blink: the timer drawn in the background colour.
    bool timerDark() const
    {
        return timer()->styleSheet().startsWith(QStringLiteral("color:") + background.name());
    }
    void show(int w, int h)
    {
        window.resize(w, h);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QColor pixel(int x, int y) { return window.grab().toImage().pixelColor(x, y); }

    AppSettings settings = withBackground();
    OutputWindow window{&settings};
};

} // namespace OutputFixture
